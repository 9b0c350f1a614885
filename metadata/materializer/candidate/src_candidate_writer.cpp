// The candidate tree writer, its manifest and the tree check. Paths are read the Windows way on
// both builds (metadata/source/windows_path.h); files are created through the platform layer
// with create-new semantics, so a file already at a target is an error and never overwritten.
#include "metadata/materializer/candidate/src_candidate_writer.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <utility>

#include "metadata/materializer/candidate/parallel_for.h"
#include "metadata/materializer/names/canonical_names.h"
#include "metadata/md/materializer_failure.h"
#include "metadata/md/md_payload.h"
#include "metadata/source/windows_path.h"
#include "platform/file_system.h"
#include "platform/os_file.h"

namespace pelmora77::configuration_materializer {
namespace {

constexpr uint32_t kWriteChunk = 0x100000;

bool is_writer_separator(char16_t unit) { return unit == u'\\' || unit == u'/'; }

uint64_t now_ms() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

std::u16string generic_form(std::u16string path) {
  std::replace(path.begin(), path.end(), u'\\', u'/');
  return path;
}

// The path without its last element and the separators before it.
std::u16string writer_parent_of(const std::u16string& path) {
  size_t end = path.size();
  while (end > 0 && !is_writer_separator(path[end - 1])) --end;
  while (end > 0 && is_writer_separator(path[end - 1])) --end;
  return path.substr(0, end);
}

// The root part with uniform separators, then the elements with "." dropped and "name\.."
// folded; ".." above the root part is dropped as Windows does.
struct PathParts {
  std::u16string root;
  std::vector<std::u16string> elements;
};

PathParts lexical_parts(const std::u16string& path) {
  PathParts parts;
  const size_t root_length = source::windows_root_length(path);
  parts.root = generic_form(path.substr(0, root_length));
  for (std::u16string& element : source::split_path_elements(path.substr(root_length))) {
    if (element == u".") continue;
    if (element == u"..") {
      if (!parts.elements.empty() && parts.elements.back() != u"..") {
        parts.elements.pop_back();
      } else if (parts.root.empty()) {
        parts.elements.push_back(std::move(element));
      }
      continue;
    }
    parts.elements.push_back(std::move(element));
  }
  return parts;
}

// Absolute and lexically normal; empty when the system cannot make the path absolute.
std::u16string absolute_normal(const std::u16string& path) {
  std::u16string absolute;
  if (!platform::absolute_path(path, &absolute)) return {};
  const PathParts parts = lexical_parts(absolute);
  return source::join_path(parts.root, parts.elements);
}

[[noreturn]] void enumeration_failed(std::u16string message) {
  throw_failure(u"candidate_enumeration_failed", std::move(message));
}

void create_fixed_folder(const std::u16string& root, const char16_t* name,
                         const char16_t* message) {
  bool created = false;
  if (!platform::create_folder(source::join_path(root, {name}), &created)) {
    throw_failure(u"candidate_create_failed", message);
  }
}

// The walk of the check: folders are entered only when they are no link, so the walk never
// leaves the root.
struct TreeWalk {
  const std::u16string& marker_path;
  const std::set<std::u16string>& planned_folders;
  const std::map<std::u16string, const CandidateManifestEntry*>& planned_files;
  std::set<std::u16string> seen_folders;
  std::set<std::u16string> seen_files;
  std::vector<std::pair<std::u16string, const CandidateManifestEntry*>> kept;

  void visit(const std::u16string& folder, const std::u16string& relative) {
    std::vector<platform::FolderEntry> entries;
    if (!platform::list_folder(folder, &entries)) {
      enumeration_failed(u"Candidate Src cannot be enumerated.");
    }
    for (const platform::FolderEntry& entry : entries) {
      const std::u16string full = source::join_path(folder, {entry.name});
      if (full == marker_path) continue;
      if (entry.reparse_point) {
        throw_failure(u"candidate_reparse", u"Candidate Src contains a reparse point.");
      }
      const std::u16string child = relative.empty() ? entry.name : relative + u"/" + entry.name;
      const std::u16string key = canonical_case_key(child);
      if (entry.kind == platform::PathKind::directory) {
        if (planned_folders.count(key) == 0) {
          throw_failure(u"candidate_unplanned_directory", full);
        }
        seen_folders.insert(key);
        visit(full, child);
        continue;
      }
      if (entry.kind != platform::PathKind::file) {
        const platform::PathStatus status = platform::path_status(full);
        if (status.kind == platform::PathKind::missing ||
            (status.kind == platform::PathKind::unknown && status.error != 0)) {
          enumeration_failed(full);
        }
        throw_failure(u"candidate_entry_type", u"Candidate Src contains a non-regular entry.");
      }
      const auto planned = planned_files.find(key);
      if (planned == planned_files.end() || !seen_files.insert(key).second) {
        std::u16string shown = child;
        std::replace(shown.begin(), shown.end(), u'/', u'\\');
        throw_failure(u"candidate_unplanned_file", shown);
      }
      kept.emplace_back(full, planned->second);
    }
  }
};

}  // namespace

bool path_within(const std::u16string& path, const std::u16string& root) {
  const PathParts inner = lexical_parts(path);
  const PathParts outer = lexical_parts(root);
  if (!source::names_equal_ignoring_case(inner.root, outer.root)) return false;
  if (outer.elements.size() > inner.elements.size()) return false;
  for (size_t i = 0; i < outer.elements.size(); ++i) {
    if (!source::names_equal_ignoring_case(inner.elements[i], outer.elements[i])) return false;
  }
  return true;
}

void write_candidate_file(const std::u16string& path, const std::vector<uint8_t>& bytes,
                          bool durable) {
  platform::OsFile file;
  platform::FileOpenOptions options;
  options.access = platform::FileAccess::write;
  options.share = platform::share_none;
  options.disposition = platform::FileDisposition::create_new;
  options.write_through = durable;
  if (!file.open(path, options)) {
    throw_failure(u"candidate_write_failed", u"Could not create candidate file: " + path);
  }
  bool written = true;
  for (size_t offset = 0; offset < bytes.size() && written;) {
    const uint32_t chunk =
        static_cast<uint32_t>(std::min<size_t>(kWriteChunk, bytes.size() - offset));
    uint32_t done = 0;
    written = file.write(bytes.data() + offset, chunk, &done) && done == chunk;
    offset += chunk;
  }
  if (written && durable) written = file.flush();
  file.close();
  if (!written) {
    throw_failure(u"candidate_write_failed", u"Could not write candidate file: " + path);
  }
}

void write_src_candidate(const std::u16string& root, const std::vector<PlannedFile>& files,
                         std::vector<CandidateManifestEntry>& manifest_out,
                         const std::atomic<bool>* cancel, ProjectionStats* stats) {
  const std::u16string marker = source::join_path(root, {kMaterializationOwnerMarker});
  create_fixed_folder(root, kInterfacesFolder, u"Could not create the Интерфейсы root.");
  create_fixed_folder(root, kRightsFolder, u"Could not create the Права root.");

  const uint64_t write_start = now_ms();
  const std::u16string normal_root = absolute_normal(root);
  std::vector<std::u16string> targets;
  targets.reserve(files.size());
  for (const PlannedFile& file : files) {
    if (cancel != nullptr && cancel->load(std::memory_order_acquire)) throw_cancelled();
    // A relpath with a root of its own would replace the tree's root when joined to it.
    if (source::has_windows_root(file.relpath)) {
      throw_failure(u"candidate_path_escape", file.relpath);
    }
    std::vector<std::u16string> elements = source::split_path_elements(file.relpath);
    if (elements.empty()) throw_failure(u"candidate_path_escape", file.relpath);
    std::u16string target = source::join_path(root, elements);
    elements.pop_back();
    const std::u16string folder = source::join_path(root, elements);
    const std::u16string normal_folder = absolute_normal(folder);
    if (normal_root.empty() || normal_folder.empty() || !path_within(normal_folder, normal_root)) {
      throw_failure(u"candidate_path_escape", file.relpath);
    }
    if (!platform::create_folders(folder)) throw_failure(u"candidate_path_escape", file.relpath);
    targets.push_back(std::move(target));
    if (stats != nullptr) stats->planned_bytes += file.bytes.size();
  }
  run_parallel_for(files.size(), cancel,
                   [&](size_t i) { write_candidate_file(targets[i], files[i].bytes, false); });
  if (stats != nullptr) {
    stats->candidate_write_ms = now_ms() - write_start;
    ++stats->candidate_write_count;
    stats->planned_files = files.size();
  }

  const uint64_t manifest_start = now_ms();
  std::vector<CandidateManifestEntry> manifest(files.size());
  run_parallel_for(files.size(), nullptr, [&](size_t i) {
    const PlannedFile& file = files[i];
    manifest[i] =
        CandidateManifestEntry{file.relpath,        file.kind,         file.source_stream,
                               file.transformation, file.bytes.size(), sha256_hex(file.bytes)};
  });
  std::sort(manifest.begin(), manifest.end(),
            [](const CandidateManifestEntry& left, const CandidateManifestEntry& right) {
              return generic_form(left.relpath) < generic_form(right.relpath);
            });
  manifest_out = std::move(manifest);
  if (stats != nullptr) stats->manifest_ms = now_ms() - manifest_start;

  const uint64_t check_start = now_ms();
  check_candidate_tree(root, manifest_out, marker);
  if (stats != nullptr) {
    stats->tree_check_ms += now_ms() - check_start;
    ++stats->candidate_check_count;
  }
}

void check_candidate_tree(const std::u16string& root,
                          const std::vector<CandidateManifestEntry>& manifest,
                          const std::u16string& marker_path) {
  std::map<std::u16string, const CandidateManifestEntry*> planned_files;
  std::set<std::u16string> planned_folders = {canonical_case_key(kInterfacesFolder),
                                              canonical_case_key(kRightsFolder)};
  for (const CandidateManifestEntry& entry : manifest) {
    const std::u16string generic = generic_form(entry.relpath);
    planned_files.emplace(canonical_case_key(generic), &entry);
    for (std::u16string folder = writer_parent_of(generic); !folder.empty();
         folder = writer_parent_of(folder)) {
      planned_folders.insert(canonical_case_key(folder));
    }
  }

  TreeWalk walk{marker_path, planned_folders, planned_files, {}, {}, {}};
  walk.visit(root, u"");
  if (walk.seen_folders != planned_folders || walk.kept.size() != manifest.size()) {
    throw_failure(u"candidate_manifest_incomplete",
                  u"Candidate Src is missing one or more planned files.");
  }

  run_parallel_for(walk.kept.size(), nullptr, [&](size_t i) {
    const auto& [path, entry] = walk.kept[i];
    std::vector<uint8_t> bytes;
    if (!platform::read_whole_file(path, entry->size, &bytes)) {
      if (platform::last_error() == platform::error_file_too_large) {
        throw_failure(u"candidate_manifest_mismatch", path);
      }
      throw_failure(u"candidate_read_failed", path);
    }
    if (bytes.size() != entry->size || sha256_hex(bytes) != entry->sha256) {
      throw_failure(u"candidate_manifest_mismatch", path);
    }
  });
}

}  // namespace pelmora77::configuration_materializer

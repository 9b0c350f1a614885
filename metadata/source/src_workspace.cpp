// The root check and the guarded reads of the source tree. Every path the tree is asked for is
// read by the Windows rules of windows_path.h in both builds; each element of it must exist under
// exactly its own spelling (Windows would open a name that differs in case, Linux would not), lie
// inside the root and not be a link, junction or other reparse point. A read notices a file that
// changed kind, place, size, time or content while it was read.
#include "metadata/source/src_workspace.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "core/failure.h"

#include "core/text/cp1251.h"
#include "metadata/md/read_file_bytes.h"
#include "metadata/source/file_system_error.h"
#include "metadata/source/source_text.h"
#include "metadata/source/windows_path.h"
#include "metadata/source/zentak_project.h"
#include "platform/file_system.h"
#include "platform/path_status.h"
#include "platform/sha256.h"

namespace pelmora77::source {
namespace {

[[noreturn]] void fail(const char* code) { throw Failure(code); }

// Runs one workspace operation: a caught error becomes last_error and the failure value.
template <typename Operation>
bool guarded(SrcWorkspace& workspace, Operation&& operation) {
  workspace.last_error.clear();
  try {
    return operation();
  } catch (const std::exception& error) {
    try {
      workspace.last_error = utf8_to_wide_strict(error.what());
    } catch (const std::exception& conversion) {
      workspace.last_error = utf8_to_wide_strict(conversion.what());
    }
    return false;
  }
}

std::string hex_sha256(const std::vector<uint8_t>& bytes) {
  std::array<uint8_t, 32> digest{};
  if (platform::sha256(bytes.data(), bytes.size(), digest) != platform::Sha256Status::ok) {
    fail("src-resource-digest-unavailable");
  }
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (const uint8_t byte : digest) {
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 15]);
  }
  return text;
}

platform::PathInfo path_info_or_throw(const std::u16string& path) {
  platform::PathInfo info;
  if (!platform::path_info(path, &info)) throw_file_system_error("status");
  return info;
}

std::u16string weakly_canonical(const std::u16string& path) {
  std::u16string canonical;
  if (!platform::weakly_canonical_path(path, &canonical))
    throw_file_system_error("weakly_canonical");
  return canonical;
}

// A path's elements with "." dropped and ".." taken against the element before it; the root
// part stays the first element.
std::vector<std::u16string> lexical_elements(std::u16string_view path) {
  const size_t root_length = windows_root_length(path);
  std::vector<std::u16string> elements;
  if (root_length > 0) {
    std::u16string root(path.substr(0, root_length));
    std::replace(root.begin(), root.end(), u'\\', u'/');
    elements.push_back(root);
  }
  for (auto& element : split_path_elements(path.substr(root_length))) {
    if (element == u".") continue;
    if (element == u".." && elements.size() > (root_length > 0 ? 1u : 0u) &&
        elements.back() != u"..") {
      elements.pop_back();
      continue;
    }
    elements.push_back(std::move(element));
  }
  return elements;
}

bool starts_with_elements(const std::vector<std::u16string>& path,
                          const std::vector<std::u16string>& base) {
  if (base.size() > path.size()) return false;
  return std::equal(base.begin(), base.end(), path.begin());
}

// A relative resource path read by the Windows rules ("." alone names the root): nullopt for an
// empty or rooted path, which names nothing in the tree; "src-resource-traversal" for a ".."
// anywhere; elements that would mean a different file on Windows than on Linux are refused as
// unavailable.
std::optional<std::vector<std::u16string>> parse_relative(const std::u16string& relative) {
  if (relative.empty() || has_windows_root(relative)) return std::nullopt;
  const auto elements = relative_path_elements(relative);
  for (const auto& element : elements) {
    if (is_parent_element(element)) fail("src-resource-traversal");
  }
  for (const auto& element : elements) {
    if (!is_portable_element(element)) fail("src-resource-unavailable");
  }
  return elements;
}

// A relative path naming a file: at least one element.
std::optional<std::vector<std::u16string>> parse_relative_file(const std::u16string& relative) {
  auto elements = parse_relative(relative);
  if (elements && elements->empty()) return std::nullopt;
  return elements;
}

// Each element below the folder must be spelled as on disk: a name that exists only with other
// letter case is refused in both builds. Stops quietly where the path no longer exists.
void check_exact_spelling(const std::u16string& folder,
                          const std::vector<std::u16string>& elements) {
  std::u16string current = folder;
  for (const auto& element : elements) {
    std::vector<platform::FolderEntry> entries;
    if (!platform::list_folder(current, &entries)) return;
    const auto exact = std::find_if(entries.begin(), entries.end(),
                                    [&](const auto& entry) { return entry.name == element; });
    if (exact != entries.end()) {
      current = join_path(current, {element});
      continue;
    }
    for (const auto& entry : entries) {
      if (names_equal_ignoring_case(entry.name, element)) fail("src-resource-unavailable");
    }
    return;
  }
}

bool usable_file(const std::u16string& path, const std::u16string& base) {
  return is_within_root(path, base) && path_info_or_throw(path).kind == platform::PathKind::file &&
         !leaves_root_or_crosses_link(path, base);
}

struct Stamp {
  uint64_t size = 0;
  int64_t write_time = 0;
  bool operator==(const Stamp&) const = default;
};

Stamp stamp_of(const std::u16string& path) {
  const auto info = path_info_or_throw(path);
  return Stamp{info.size, info.write_time};
}

std::vector<uint8_t> read_bytes(const std::u16string& path) {
  return read_file_bytes(std::filesystem::path(path));
}

std::string as_string(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

bool is_within_root(const std::u16string& path, const std::u16string& base) {
  return starts_with_elements(lexical_elements(weakly_canonical(path)),
                              lexical_elements(weakly_canonical(base)));
}

bool leaves_root_or_crosses_link(const std::u16string& path, const std::u16string& base) {
  const auto path_elements = lexical_elements(path);
  const auto base_elements = lexical_elements(base);
  if (!starts_with_elements(path_elements, base_elements) ||
      path_elements.size() == base_elements.size()) {
    return true;
  }
  std::u16string current = base;
  for (size_t i = base_elements.size(); i < path_elements.size(); ++i) {
    if (is_parent_element(path_elements[i])) return true;
    current = join_path(current, {path_elements[i]});
    const platform::PathStatus status = platform::path_status(current);
    if (status.kind == platform::PathKind::unknown) {
      platform::set_last_error(status.error);
      throw_file_system_error("symlink_status");
    }
    if (status.reparse_point) return true;
  }
  return false;
}

bool check_src_root(SrcWorkspace& workspace, const std::u16string& folder) {
  release_publication_gate(workspace);
  const bool ok = guarded(workspace, [&] {
    std::u16string given = folder;
    // "link/" would name the link's target on Linux; the link itself is what is examined.
    while (given.size() > windows_root_length(given) + 1 &&
           (given.back() == u'/' || given.back() == u'\\')) {
      given.pop_back();
    }
    const platform::PathStatus status = platform::path_status(given);
    if (status.kind == platform::PathKind::unknown) {
      platform::set_last_error(status.error);
      throw_file_system_error("symlink_status");
    }
    if (status.reparse_point) fail("src-root-symlink-forbidden");
    workspace.root = weakly_canonical(given);
    if (path_info_or_throw(workspace.root).kind != platform::PathKind::directory ||
        platform::path_status(workspace.root).reparse_point) {
      fail("src-root-invalid");
    }
    std::vector<platform::FolderEntry> entries;
    if (!platform::list_folder(workspace.root, &entries)) {
      throw_file_system_error("directory_iterator::directory_iterator");
    }
    const auto kind_of = [&](std::u16string_view name) {
      for (const auto& entry : entries) {
        if (entry.name == name) return entry.kind;
      }
      return platform::PathKind::missing;
    };
    if (kind_of(u"ОбъектыМетаданных.txt") != platform::PathKind::file ||
        kind_of(u"Интерфейсы") != platform::PathKind::directory ||
        kind_of(u"Права") != platform::PathKind::directory) {
      fail("src-canonical-gcomp-required");
    }
    workspace.canonical_layout = true;
    workspace.layout = u"canonical-gcomp";
    workspace.form_templates = fill_canonical_form_templates();
    workspace.valid = true;
    if (names_equal_ignoring_case(last_path_element(workspace.root), u"Src")) {
      auto parent = lexical_elements(workspace.root);
      parent.pop_back();
      std::u16string parent_path;
      for (size_t i = 0; i < parent.size(); ++i) {
        parent_path = i == 0 ? parent[0] : join_path(parent_path, {parent[i]});
      }
      if (!open_zentak_project(workspace, parent_path)) {
        workspace.valid = false;
        fail("zentak-project-invalid");
      }
    }
    return true;
  });
  if (!ok) workspace.valid = false;
  return ok;
}

bool read_src_resource(SrcWorkspace& workspace, const std::u16string& relative_path,
                       std::u16string* text, std::u16string* logical_name,
                       ResourceIdentity* identity) {
  return guarded(workspace, [&] {
    if (identity != nullptr) *identity = ResourceIdentity{};
    if (!workspace.valid || text == nullptr) return false;
    const auto elements = parse_relative_file(relative_path);
    if (!elements) return false;
    check_exact_spelling(workspace.root, *elements);
    const std::u16string key = relative_resource_key(relative_path);
    const auto recorded = workspace.content_manifest.find(key);
    std::u16string path;
    resolve_src_read_path(workspace, &path, relative_path);
    std::u16string base = workspace.root;
    if (!is_within_root(path, workspace.root) && !workspace.project_root.empty()) {
      base = workspace.project_root;
    }
    if (recorded == workspace.content_manifest.end() &&
        !(workspace.canonical_layout &&
          path_info_or_throw(path).kind == platform::PathKind::file)) {
      return false;
    }
    if (!usable_file(path, base)) fail("src-resource-unavailable");
    const Stamp before = stamp_of(path);
    if (!workspace.canonical_layout && (recorded == workspace.content_manifest.end() ||
                                        hex_sha256(read_bytes(path)) != recorded->second)) {
      fail("src-resource-changed-without-reload");
    }
    const std::vector<uint8_t> bytes = read_bytes(path);
    if (!usable_file(path, base)) fail("src-resource-changed-during-read");
    const std::string content = as_string(bytes);
    check_src_text_rules(content);
    std::u16string decoded = text::decode_cp1251(content);
    if (!(stamp_of(path) == before)) fail("src-resource-changed-during-read");
    *text = std::move(decoded);
    if (logical_name != nullptr) *logical_name = u"src/" + key;
    if (identity != nullptr) *identity = ResourceIdentity{u"src/" + key, true, hex_sha256(bytes)};
    return true;
  });
}

bool read_src_resource_checked(SrcWorkspace& workspace, const std::u16string& relative_path,
                               std::string* bytes, std::u16string* logical_name) {
  return guarded(workspace, [&] {
    if (!workspace.valid || bytes == nullptr) return false;
    const auto elements = parse_relative_file(relative_path);
    if (!elements) return false;
    check_exact_spelling(workspace.root, *elements);
    const std::u16string key = relative_resource_key(relative_path);
    const auto recorded = workspace.content_manifest.find(key);
    const std::u16string path = join_path(workspace.root, *elements);
    if (recorded == workspace.content_manifest.end() &&
        !(workspace.canonical_layout &&
          path_info_or_throw(path).kind == platform::PathKind::file)) {
      return false;
    }
    if (!usable_file(path, workspace.root)) fail("src-resource-unavailable");
    if (!workspace.canonical_layout && hex_sha256(read_bytes(path)) != recorded->second) {
      fail("src-resource-changed-without-reload");
    }
    const std::vector<uint8_t> content = read_bytes(path);
    if (!workspace.canonical_layout && hex_sha256(content) != recorded->second) {
      fail("src-resource-changed-during-read");
    }
    *bytes = as_string(content);
    if (logical_name != nullptr) *logical_name = u"src/" + key;
    return true;
  });
}

bool observe_src_resource(SrcWorkspace& workspace, const std::u16string& logical_name,
                          ResourceIdentity* identity) {
  return guarded(workspace, [&] {
    if (identity == nullptr) return false;
    *identity = ResourceIdentity{};
    identity->logical_name = logical_name;
    if (!workspace.valid || logical_name.empty()) return false;
    // Readers of another process must not see a half-published tree.
    PublicationGate read_gate;
    if (!workspace.gate.locked) read_gate = acquire_stable_read_gate(publication_root(workspace));
    const bool overlay = logical_name.rfind(u"overlay/", 0) == 0;
    if (!overlay && logical_name.rfind(u"src/", 0) != 0) {
      fail("src-resource-identity-prefix-invalid");
    }
    const std::u16string relative = logical_name.substr(overlay ? 8 : 4);
    if (relative.empty() || has_windows_root(relative)) fail("src-resource-identity-path-invalid");
    const auto elements = parse_relative_file(relative);
    if (!elements) fail("src-resource-identity-path-invalid");
    std::u16string base = overlay                           ? workspace.overlay_root
                          : !workspace.project_root.empty() ? workspace.project_root
                                                            : workspace.root;
    if (base.empty()) fail("src-resource-identity-root-unavailable");
    std::u16string path;
    if (overlay) {
      path = join_path(base, *elements);
    } else {
      check_exact_spelling(workspace.root, *elements);
      resolve_src_read_path(workspace, &path, relative);
      if (is_within_root(path, workspace.root)) base = workspace.root;
    }
    if (path_info_or_throw(path).kind == platform::PathKind::missing) return true;
    if (!usable_file(path, base)) fail("src-resource-unavailable");
    const std::vector<uint8_t> bytes = read_bytes(path);
    if (!usable_file(path, base)) fail("src-resource-changed-during-read");
    check_src_text_rules(as_string(bytes));
    const std::string digest = hex_sha256(bytes);
    const std::u16string key = relative_resource_key(relative);
    if (overlay) {
      const auto recorded = workspace.overlay_manifest.find(key);
      if (recorded == workspace.overlay_manifest.end() ||
          recorded->second.overlay_sha256 != digest) {
        fail("src-overlay-provenance-mismatch");
      }
    } else if (!workspace.canonical_layout) {
      const auto recorded = workspace.content_manifest.find(key);
      if (recorded == workspace.content_manifest.end() || recorded->second != digest) {
        fail("src-resource-changed-without-reload");
      }
    }
    identity->exists = true;
    identity->sha256 = digest;
    return true;
  });
}

namespace {

void collect_src_resources(SrcWorkspace& workspace, const std::vector<std::u16string>& elements,
                           const std::u16string& extension, std::vector<std::u16string>* names) {
  check_exact_spelling(workspace.root, elements);
  const std::u16string folder = join_path(workspace.root, elements);
  if (!is_within_root(folder, workspace.root) ||
      path_info_or_throw(folder).kind != platform::PathKind::directory ||
      (!elements.empty() && leaves_root_or_crosses_link(folder, workspace.root))) {
    fail("src-resource-directory-unavailable");
  }
  std::vector<platform::FolderEntry> entries;
  if (!platform::list_folder(folder, &entries)) {
    throw_file_system_error("directory_iterator::directory_iterator");
  }
  for (const auto& entry : entries) {
    if (entry.kind != platform::PathKind::file) continue;
    const size_t dot = entry.name.rfind(u'.');
    // The extension of ".frm" alone is empty, as for any name that starts with its only dot.
    if (dot == std::u16string::npos || dot == 0 || entry.name.substr(dot) != extension) continue;
    const std::u16string path = join_path(folder, {entry.name});
    if (entry.reparse_point || !is_within_root(path, workspace.root) ||
        leaves_root_or_crosses_link(path, workspace.root)) {
      fail("src-resource-unavailable");
    }
    names->push_back(entry.name);
  }
  std::sort(names->begin(), names->end());
}

}  // namespace

bool list_src_resources(SrcWorkspace& workspace, const std::u16string& folder,
                        const std::u16string& extension, std::vector<std::u16string>* names) {
  return guarded(workspace, [&] {
    if (!workspace.valid || names == nullptr) return false;
    names->clear();
    if (extension.empty()) return false;
    const auto elements = parse_relative(folder);
    if (!elements) return false;
    collect_src_resources(workspace, *elements, extension, names);
    return true;
  });
}

std::vector<std::u16string> list_src_files(SrcWorkspace& workspace, const std::u16string& folder,
                                           const std::u16string& extension) {
  std::vector<std::u16string> names;
  if (!list_src_resources(workspace, folder, extension, &names) && !workspace.last_error.empty()) {
    throw Failure(wide_to_utf8_strict(workspace.last_error));
  }
  const std::u16string prefix = relative_resource_key(folder);
  for (auto& name : names) name = prefix.empty() ? name : prefix + u"/" + name;
  return names;
}

}  // namespace pelmora77::source

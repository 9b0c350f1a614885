// The publication run and its recovery. Every file call goes through the platform layer, so a
// test can end the process or fail a call at any step; whatever step a publication stops at, the
// state file is either committed (the tree is entirely new) or dirty with a preimage for every
// resource (the next recovery makes it entirely old again).
#include "metadata/source/publication_run.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "core/failure.h"

#include "metadata/source/publication_gate.h"
#include "metadata/source/source_text.h"
#include "metadata/source/src_workspace.h"
#include "metadata/source/windows_path.h"
#include "metadata/source/zentak_project.h"
#include "platform/file_system.h"
#include "platform/os_file.h"
#include "platform/sha256.h"

namespace pelmora77::source {
namespace {

// Preimages are whole copies of source files; nothing in a source tree comes near this.
constexpr uint64_t max_preimage_size = uint64_t{1} << 31;
constexpr size_t hash_chunk_size = 65536;

[[noreturn]] void fail_run(const char* code) { throw Failure(code); }

std::string text_of(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

void set_last_error(SrcWorkspace& workspace, const std::exception& error) {
  try {
    workspace.last_error = utf8_to_wide_strict(error.what());
  } catch (const std::exception& conversion) {
    workspace.last_error = utf8_to_wide_strict(conversion.what());
  }
}

std::u16string preimage_folder_name(uint64_t token) {
  const std::string name = "preimages-" + std::to_string(token);
  return std::u16string(name.begin(), name.end());
}

// Removes a folder and everything in it; false when something is left.
bool remove_tree(const std::u16string& folder) {
  std::vector<platform::FolderEntry> entries;
  if (!platform::list_folder(folder, &entries)) {
    platform::PathInfo info;
    return platform::path_info(folder, &info) && info.kind == platform::PathKind::missing;
  }
  bool removed = true;
  for (const auto& entry : entries) {
    const std::u16string path = join_path(folder, {entry.name});
    if (entry.kind == platform::PathKind::directory && !entry.reparse_point) {
      removed = remove_tree(path) && removed;
    } else {
      removed = platform::delete_file(path) && removed;
    }
  }
  return platform::remove_folder(folder) && removed;
}

bool is_missing(const std::u16string& path) {
  platform::PathInfo info;
  return platform::path_info(path, &info) && info.kind == platform::PathKind::missing;
}

// The path of a file below root (both weakly canonical, the file within the root), "/"-separated.
std::u16string relative_to(const std::u16string& file, const std::u16string& root) {
  const auto file_elements = split_path_elements(file.substr(windows_root_length(file)));
  const auto root_elements = split_path_elements(root.substr(windows_root_length(root)));
  std::u16string relative;
  for (size_t i = root_elements.size(); i < file_elements.size(); ++i) {
    if (!relative.empty()) relative += u'/';
    relative += file_elements[i];
  }
  if (relative.empty()) fail_run("src-publication-resource-path-invalid");
  return relative;
}

// The relative path of a resource name, refused unless it stays below the tree.
std::u16string resource_relative_path(const std::u16string& name) {
  if (name.size() < 4 || name.compare(0, 4, u"src/") != 0) {
    fail_run("src-publication-resource-prefix-invalid");
  }
  const std::u16string relative = name.substr(4);
  if (relative.empty() || has_windows_root(relative))
    fail_run("src-publication-resource-path-invalid");
  const auto elements = split_path_elements(relative);
  if (elements.empty()) fail_run("src-publication-resource-path-invalid");
  for (const auto& element : elements) {
    // A name the state file could not be read back with could never be rolled back.
    if (is_parent_element(element) || !is_portable_element(element)) {
      fail_run("src-publication-resource-path-invalid");
    }
  }
  return relative;
}

// The folder holding a file must be the root or a folder below it reached without links.
bool parent_leaves_root(const std::u16string& file, const std::u16string& root) {
  const auto file_elements = split_path_elements(file.substr(windows_root_length(file)));
  const auto root_elements = split_path_elements(root.substr(windows_root_length(root)));
  if (file_elements.size() <= root_elements.size()) return true;
  if (file_elements.size() == root_elements.size() + 1) return false;
  const std::u16string parent = file.substr(0, file.size() - last_path_element(file).size() - 1);
  return leaves_root_or_crosses_link(parent, root);
}

struct Preimages {
  std::string state;
  size_t index = 0;
};

void record_resource(SrcWorkspace& workspace, const std::u16string& root, uint64_t token,
                     const std::u16string& name, Preimages& preimages) {
  const std::u16string relative = resource_relative_path(name);
  std::u16string resolved;
  resolve_src_target(workspace, &resolved, relative);
  if (!workspace.project_root.empty() && !is_within_root(resolved, root) &&
      is_within_root(resolved, workspace.root)) {
    return;
  }
  if (!is_within_root(resolved, root) || parent_leaves_root(resolved, root)) {
    fail_run("src-publication-resource-path-invalid");
  }
  const std::u16string path_in_root = relative_to(resolved, root);
  // The same for the file a project mapping chose.
  for (const auto& element : split_path_elements(path_in_root)) {
    if (is_parent_element(element) || !is_portable_element(element)) {
      fail_run("src-publication-resource-path-invalid");
    }
  }
  platform::PathInfo info;
  if (!platform::path_info(resolved, &info)) fail_run("src-publication-resource-path-invalid");
  std::string preimage_name;
  std::string digest;
  const bool existed = info.kind == platform::PathKind::file;
  if (existed) {
    std::vector<uint8_t> bytes;
    if (!platform::read_whole_file(resolved, max_preimage_size, &bytes)) {
      fail_run("src-publication-preimage-write-failed");
    }
    const std::string content = text_of(bytes);
    digest = sha256_hex(content);
    preimage_name =
        "preimages-" + std::to_string(token) + "/" + std::to_string(preimages.index) + ".bin";
    const std::u16string preimage_path =
        join_path(publication_control_folder(root),
                  {preimage_folder_name(token),
                   utf8_to_wide_strict(std::to_string(preimages.index) + ".bin")});
    if (!write_file_atomically(preimage_path, content)) {
      fail_run("src-publication-preimage-write-failed");
    }
  }
  std::string line = wide_to_utf8_strict(path_in_root);
  std::replace(line.begin(), line.end(), '\\', '/');
  preimages.state +=
      line + '\t' + (existed ? "1" : "0") + '\t' + preimage_name + '\t' + digest + '\n';
  ++preimages.index;
}

}  // namespace

Sha256::Sha256() : stream_(new platform::Sha256Stream()) {
  if (stream_->status() != platform::Sha256Status::ok) {
    delete stream_;
    fail_run("src-resource-digest-unavailable");
  }
}

Sha256::~Sha256() { delete stream_; }

void Sha256::update(std::string_view bytes) {
  if (!stream_->update(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {
    fail_run("src-resource-digest-unavailable");
  }
}

std::string Sha256::finish() {
  std::array<uint8_t, 32> digest{};
  if (!stream_->finish(digest)) fail_run("src-resource-digest-unavailable");
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (const uint8_t byte : digest) {
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 15]);
  }
  return text;
}

std::string sha256_hex(std::string_view bytes) {
  Sha256 digest;
  digest.update(bytes);
  return digest.finish();
}

std::string sha256_file_hex(const std::u16string& path) {
  platform::OsFile file;
  platform::FileOpenOptions options;
  options.access = platform::FileAccess::read;
  options.share = platform::share_read;
  options.disposition = platform::FileDisposition::open_existing;
  if (!file.open(path, options)) throw std::runtime_error("cannot hash source workspace file");
  Sha256 digest;
  std::vector<char> chunk(hash_chunk_size);
  for (;;) {
    uint32_t done = 0;
    if (!file.read(chunk.data(), static_cast<uint32_t>(chunk.size()), &done)) {
      throw std::runtime_error("cannot hash source workspace file");
    }
    if (done == 0) break;
    digest.update(std::string_view(chunk.data(), done));
  }
  return digest.finish();
}

void recover_publication(const std::u16string& root) {
  bool dirty = false;
  const auto entries = read_publication_state(root, &dirty);
  if (!dirty) return;
  const std::u16string control = publication_control_folder(root);
  for (const auto& entry : entries) {
    const std::u16string target = join_path(root, split_path_elements(entry.path));
    if (!is_within_root(target, root) || parent_leaves_root(target, root)) {
      fail_run("src-publication-recovery-path-invalid");
    }
    if (!entry.existed) {
      // Created by the publication: it goes. One that cannot be removed leaves the state dirty,
      // so the rollback is tried again instead of being reported as done.
      // A folder in its place is not something a publication writes: it is removed when empty
      // and otherwise left alone, so that it cannot hold every later recovery up.
      platform::PathInfo info;
      if (!platform::path_info(target, &info)) fail_run("src-publication-recovery-failed");
      if (info.kind == platform::PathKind::directory) platform::remove_folder(target);
      if (info.kind == platform::PathKind::file && !platform::delete_file(target) &&
          !is_missing(target)) {
        fail_run("src-publication-recovery-failed");
      }
      // The removal reaches the disk before the state is committed clean.
      if (info.kind == platform::PathKind::file &&
          !platform::flush_folder(
              target.substr(0, target.size() - last_path_element(target).size() - 1))) {
        fail_run("src-publication-recovery-failed");
      }
      continue;
    }
    // The state reader keeps preimages inside the control folder; a link there would still lead
    // out of it.
    if (leaves_root_or_crosses_link(entry.preimage, control)) {
      fail_run("src-publication-recovery-path-invalid");
    }
    platform::PathInfo info;
    if (!platform::path_info(entry.preimage, &info) || info.kind != platform::PathKind::file) {
      fail_run("src-publication-preimage-missing");
    }
    std::vector<uint8_t> bytes;
    if (!platform::read_whole_file(entry.preimage, max_preimage_size, &bytes)) {
      fail_run("src-publication-recovery-failed");
    }
    const std::string content = text_of(bytes);
    if (sha256_hex(content) != entry.digest || !write_file_atomically(target, content)) {
      fail_run("src-publication-recovery-failed");
    }
  }
  commit_publication_state(root, 0, {});
}

bool begin_publication(SrcWorkspace& workspace, uint64_t token,
                       const std::vector<std::u16string>& resource_names) {
  workspace.last_error.clear();
  if (!workspace.valid || token == 0 || workspace.gate.locked || resource_names.empty()) {
    return false;
  }
  PublicationGate gate;
  try {
    const std::u16string root = publication_root(workspace);
    gate = acquire_publication_gate(root, true);
    recover_publication(root);
    const std::u16string folder =
        join_path(publication_control_folder(root), {preimage_folder_name(token)});
    remove_tree(folder);
    if (!platform::create_folders(folder)) fail_run("src-publication-preimage-create-failed");
    std::vector<std::u16string> names = resource_names;
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    Preimages preimages;
    preimages.state = std::string(publication_state_schema) +
                      "\nstate=dirty\ntoken=" + std::to_string(token) + "\n";
    for (const auto& name : names) record_resource(workspace, root, token, name, preimages);
    if (!write_text_atomically(publication_state_path(root), preimages.state)) {
      fail_run("src-publication-state-write-failed");
    }
    workspace.gate = std::move(gate);
    workspace.token = token;
    workspace.publication_in_doubt = true;
    return true;
  } catch (const std::exception& error) {
    set_last_error(workspace, error);
    gate.release();
    return false;
  }
}

bool finish_publication(SrcWorkspace& workspace, uint64_t token, bool commit,
                        const std::vector<ResourceIdentity>& identities) {
  workspace.last_error.clear();
  if (!workspace.gate.locked || token != workspace.token) return false;
  bool ok = true;
  try {
    const std::u16string root = publication_root(workspace);
    if (commit) {
      commit_publication_state(root, token, identities);
    } else {
      recover_publication(root);
    }
    workspace.publication_in_doubt = false;
    remove_tree(join_path(publication_control_folder(root), {preimage_folder_name(token)}));
  } catch (const std::exception& error) {
    set_last_error(workspace, error);
    workspace.publication_in_doubt = true;
    ok = false;
  }
  workspace.gate.release();
  workspace.gate = PublicationGate();
  workspace.token = 0;
  return ok;
}

}  // namespace pelmora77::source

// The publication gate, the publication state file and atomic replacement. The gate is one byte
// of "gate.lock" locked through the platform layer without waiting; the state file is read whole
// and every path it names is held to the same rule, since recovery copies preimages back into the
// tree by those paths.
#include "metadata/source/publication_gate.h"

#include <stdexcept>

#include "core/failure.h"

#include "metadata/source/file_system_error.h"
#include "metadata/source/source_text.h"
#include "metadata/source/src_workspace.h"
#include "metadata/source/windows_path.h"
#include "platform/file_system.h"
#include "platform/process_info.h"

namespace pelmora77::source {
namespace {

// A state file lists one line per published resource; anything larger is not ours.
constexpr uint64_t max_state_file_size = 64ull << 20;

[[noreturn]] void fail_gate(const char* code) { throw Failure(code); }

std::u16string gate_path(const std::u16string& root) {
  return join_path(publication_control_folder(root), {u"gate.lock"});
}

platform::OsFile open_gate_file(const std::u16string& path, platform::FileDisposition disposition) {
  platform::OsFile file;
  platform::FileOpenOptions options;
  options.access = platform::FileAccess::read_write;
  options.share = platform::share_all;
  options.disposition = disposition;
  if (!file.open(path, options)) fail_gate("src-publication-lock-open-failed");
  return file;
}

PublicationGate lock_gate(platform::OsFile file, bool exclusive) {
  PublicationGate gate;
  gate.handle = std::move(file);
  if (!gate.handle.lock_range(0, 1, exclusive)) fail_gate("src-publication-busy");
  gate.locked = true;
  return gate;
}

// A path the state names: relative, every element one both builds read alike, and no "..".
bool is_safe_relative_path(std::u16string_view path) {
  if (path.empty() || has_windows_root(path)) return false;
  const auto elements = split_path_elements(path);
  if (elements.empty()) return false;
  for (const auto& element : elements) {
    if (is_parent_element(element) || !is_portable_element(element)) return false;
  }
  return true;
}

std::u16string state_path_field(std::string_view field) {
  try {
    return utf8_to_wide_strict(field);
  } catch (const std::runtime_error&) {
    fail_gate("src-publication-state-invalid");
  }
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

PublicationStateEntry parse_dirty_line(std::string_view line, const std::u16string& control) {
  const size_t first = line.find('\t');
  if (first == std::string_view::npos || first + 1 >= line.size()) {
    fail_gate("src-publication-state-invalid");
  }
  const size_t second = line.find('\t', first + 1);
  if (second == std::string_view::npos || second + 1 >= line.size()) {
    fail_gate("src-publication-state-invalid");
  }
  const size_t third = line.find('\t', second + 1);
  if (third == std::string_view::npos) fail_gate("src-publication-state-invalid");

  PublicationStateEntry entry;
  entry.path = state_path_field(line.substr(0, first));
  entry.existed = line.substr(first + 1, second - first - 1) == "1";
  const std::u16string preimage = state_path_field(line.substr(second + 1, third - second - 1));
  entry.digest = std::string(line.substr(third + 1));
  if (!is_safe_relative_path(entry.path)) fail_gate("src-publication-state-invalid");
  // The preimage is copied back into the tree by recovery: it must lie in the control folder,
  // and a resource that existed cannot be restored without one.
  if (!preimage.empty() && !is_safe_relative_path(preimage))
    fail_gate("src-publication-state-invalid");
  if (entry.existed && preimage.empty()) fail_gate("src-publication-state-invalid");
  if (!preimage.empty()) entry.preimage = join_path(control, relative_path_elements(preimage));
  return entry;
}

std::string with_forward_slashes(std::string text) {
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return text;
}

}  // namespace

PublicationGate::~PublicationGate() { release(); }

PublicationGate::PublicationGate(PublicationGate&& other) noexcept
    : handle(std::move(other.handle)), locked(other.locked) {
  other.locked = false;
}

PublicationGate& PublicationGate::operator=(PublicationGate&& other) noexcept {
  if (this != &other) {
    release();
    handle = std::move(other.handle);
    locked = other.locked;
    other.locked = false;
  }
  return *this;
}

void PublicationGate::release() {
  if (locked) handle.unlock_range(0, 1);
  locked = false;
  handle.close();
}

std::u16string publication_root(const SrcWorkspace& workspace) {
  return workspace.project_root.empty() ? workspace.root : workspace.project_root;
}

std::u16string publication_control_folder(const std::u16string& root) {
  return join_path(root, {u".lintra", u"source-publication"});
}

std::u16string publication_state_path(const std::u16string& root) {
  return join_path(publication_control_folder(root), {u"state.tsv"});
}

PublicationGate acquire_publication_gate(const std::u16string& root, bool exclusive) {
  const std::u16string gate = gate_path(root);
  if (exclusive) {
    if (!platform::create_folders(publication_control_folder(root))) {
      fail_gate("src-publication-control-unavailable");
    }
    return lock_gate(open_gate_file(gate, platform::FileDisposition::open_always), true);
  }
  platform::PathInfo gate_info;
  if (!platform::path_info(gate, &gate_info)) throw_file_system_error("exists");
  if (gate_info.kind != platform::PathKind::missing) {
    return lock_gate(open_gate_file(gate, platform::FileDisposition::open_existing), false);
  }
  // No publication ever ran here: a probe, and nothing is created.
  platform::PathInfo state;
  if (!platform::path_info(publication_state_path(root), &state)) {
    fail_gate("src-publication-state-unreadable");
  }
  if (state.kind != platform::PathKind::missing && state.kind != platform::PathKind::file) {
    fail_gate("src-publication-state-invalid");
  }
  return PublicationGate();
}

PublicationGate acquire_stable_read_gate(const std::u16string& root,
                                         const PublicationRecovery& recovery) {
  int recoveries = 0;
  for (;;) {
    PublicationGate gate = acquire_publication_gate(root, false);
    bool dirty = false;
    read_publication_state(root, &dirty);
    if (!dirty) return gate;
    // A live publisher would hold the gate exclusively: this state was left by one that died.
    gate.release();
    {
      PublicationGate exclusive = acquire_publication_gate(root, true);
      recovery(root);
    }
    if (++recoveries == 2) fail_gate("src-publication-recovery-failed");
  }
}

std::vector<PublicationStateEntry> read_publication_state(const std::u16string& root, bool* dirty) {
  if (dirty != nullptr) *dirty = false;
  const std::u16string path = publication_state_path(root);
  platform::PathInfo info;
  if (!platform::path_info(path, &info)) fail_gate("src-publication-state-unreadable");
  if (info.kind != platform::PathKind::file) return {};
  std::vector<uint8_t> bytes;
  if (!platform::read_whole_file(path, max_state_file_size, &bytes)) {
    fail_gate("src-publication-state-unreadable");
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const auto lines = split_lines(text);
  if (lines.empty() || lines[0] != publication_state_schema)
    fail_gate("src-publication-state-invalid");
  if (lines.size() < 2) fail_gate("src-publication-state-invalid");
  const bool is_dirty = lines[1] == "state=dirty";
  if (dirty != nullptr) *dirty = is_dirty;
  if (!is_dirty) return {};
  const std::u16string control = publication_control_folder(root);
  std::vector<PublicationStateEntry> entries;
  for (size_t i = 2; i < lines.size(); ++i) {
    if (lines[i].empty() || lines[i].rfind("token=", 0) == 0) continue;
    entries.push_back(parse_dirty_line(lines[i], control));
  }
  return entries;
}

void commit_publication_state(const std::u16string& root, uint64_t token,
                              const std::vector<ResourceIdentity>& identities) {
  std::string text = std::string(publication_state_schema) +
                     "\nstate=committed\ntoken=" + std::to_string(token) + "\n";
  try {
    for (const auto& identity : identities) {
      text += with_forward_slashes(wide_to_utf8_strict(identity.logical_name)) + '\t' +
              (identity.exists ? "1" : "0") + '\t' + identity.sha256 + '\n';
    }
  } catch (const std::runtime_error&) {
    fail_gate("src-publication-state-write-failed");
  }
  if (!write_text_atomically(publication_state_path(root), text)) {
    fail_gate("src-publication-state-write-failed");
  }
}

bool write_file_atomically(const std::u16string& path, const std::string& bytes) {
  const std::string suffix = ".tmp-" + std::to_string(platform::current_process_id()) + "-" +
                             std::to_string(platform::current_thread_id());
  const std::u16string temporary = path + std::u16string(suffix.begin(), suffix.end());
  {
    platform::OsFile file;
    platform::FileOpenOptions options;
    options.access = platform::FileAccess::write;
    options.share = platform::share_none;
    options.disposition = platform::FileDisposition::create_always;
    if (!file.open(temporary, options)) return false;
    size_t at = 0;
    while (at < bytes.size()) {
      const size_t left = bytes.size() - at;
      const auto piece = static_cast<uint32_t>(left < (1u << 30) ? left : (1u << 30));
      uint32_t done = 0;
      if (!file.write(bytes.data() + at, piece, &done) || done == 0) return false;
      at += done;
    }
    // The content must be on disk before the move makes it the target: a state that names
    // preimages but lost its own bytes would fail every later recovery.
    if (!file.flush()) return false;
  }
  if (!platform::move_file(temporary, path, {.replace = true, .write_through = true})) {
    platform::delete_file(temporary);
    return false;
  }
  return true;
}

bool write_text_atomically(const std::u16string& path, const std::string& text) {
  const std::string bytes(text.begin(), text.end());
  return write_file_atomically(path, bytes);
}

void release_publication_gate(SrcWorkspace& workspace) {
  workspace.gate.release();
  workspace.token = 0;
  workspace.publication_in_doubt = false;
  workspace.root.clear();
  workspace.project_root.clear();
  workspace.overlay_root.clear();
  workspace.layout.clear();
  workspace.last_error.clear();
  workspace.diagnostics.clear();
  workspace.content_manifest.clear();
  workspace.overlay_manifest.clear();
  workspace.module_inventory.clear();
  workspace.form_templates.clear();
  workspace.inventory_built = false;
  workspace.valid = false;
  workspace.canonical_layout = false;
}

std::u16string relative_resource_key(const std::u16string& relative_path) {
  std::u16string key = relative_path;
  for (char16_t& unit : key) {
    if (unit == u'\\') unit = u'/';
  }
  while (key.rfind(u"./", 0) == 0) key.erase(0, 2);
  return key;
}

}  // namespace pelmora77::source

// The module inventory, the IR cache manifest and the module read with IR. The manifest is read
// strictly (every rule broken rejects it whole); the module read never fails because of IR: any
// doubt about the IR leaves a diagnostic and returns the source alone, so that stale or foreign
// IR is never run in place of the text.
#include "metadata/source/module_inventory.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <stdexcept>

#include "core/failure.h"

#include "metadata/source/file_system_error.h"
#include "metadata/source/publication_gate.h"
#include "metadata/source/publication_run.h"
#include "metadata/source/source_text.h"
#include "metadata/source/src_workspace.h"
#include "metadata/source/windows_path.h"
#include "platform/file_system.h"

namespace pelmora77::source {
namespace {

constexpr uint64_t max_manifest_size = 64ull << 20;
constexpr uint64_t max_ir_size = 256ull << 20;

[[noreturn]] void fail(const char* code) { throw Failure(code); }
[[noreturn]] void reject_manifest() { fail("src-module-ir-manifest-rejected"); }

std::mutex header_check_mutex;
IrHeaderCheck header_check;

IrHeaderCheck current_header_check() {
  std::lock_guard<std::mutex> lock(header_check_mutex);
  return header_check;
}

bool is_hex_digest(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::vector<std::string> manifest_lines(const std::u16string& path) {
  std::vector<uint8_t> bytes;
  if (!platform::read_whole_file(path, max_manifest_size, &bytes)) reject_manifest();
  std::vector<std::string> lines;
  std::string current;
  for (const uint8_t byte : bytes) {
    if (byte == '\n') {
      if (!current.empty() && current.back() == '\r') current.pop_back();
      lines.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(static_cast<char>(byte));
    }
  }
  if (!current.empty()) {
    if (current.back() == '\r') current.pop_back();
    lines.push_back(std::move(current));
  }
  return lines;
}

std::vector<std::string> split_tabs(std::string_view line) {
  std::vector<std::string> fields;
  size_t at = 0;
  for (;;) {
    const size_t tab = line.find('\t', at);
    fields.emplace_back(line.substr(at, tab == std::string_view::npos ? line.npos : tab - at));
    if (tab == std::string_view::npos) return fields;
    at = tab + 1;
  }
}

std::u16string cache_folder(const std::u16string& root) {
  return join_path(root, {u".lintra", u"ir-cache"});
}

std::u16string generic(std::u16string path) {
  std::replace(path.begin(), path.end(), u'\\', u'/');
  return path;
}

platform::PathInfo info_of(const std::u16string& path, const char* operation) {
  platform::PathInfo info;
  if (!platform::path_info(path, &info)) throw_file_system_error(operation);
  return info;
}

bool exists(const std::u16string& path) {
  return info_of(path, "exists").kind != platform::PathKind::missing;
}

void walk(const std::u16string& root, const std::u16string& folder, const std::u16string& prefix,
          std::set<std::u16string>& seen, std::vector<WorkspaceModuleEntry>& entries) {
  std::vector<platform::FolderEntry> listed;
  if (!platform::list_folder(folder, &listed)) {
    throw_file_system_error("recursive_directory_iterator::operator++");
  }
  for (const auto& entry : listed) {
    if (prefix.empty() && entry.name == u".lintra") continue;
    if (entry.reparse_point) fail("src-module-inventory-symlink-forbidden");
    const std::u16string relative = prefix.empty() ? entry.name : prefix + u"/" + entry.name;
    const std::u16string path = join_path(folder, {entry.name});
    if (entry.kind == platform::PathKind::unknown)
      throw_file_system_error("directory_entry::status");
    if (entry.kind == platform::PathKind::directory) {
      walk(root, path, relative, seen, entries);
      continue;
    }
    if (entry.kind != platform::PathKind::file) continue;
    const size_t dot = entry.name.rfind(u'.');
    if (dot == std::u16string::npos || dot == 0 || entry.name.substr(dot) != u".1s") continue;
    const std::u16string module_path = relative_resource_key(relative);
    if (!seen.insert(folded_resource_key(module_path)).second) {
      fail("src-module-inventory-ambiguous");
    }
    platform::PathInfo info;
    if (!platform::path_info(path, &info)) throw_file_system_error("directory_entry::file_size");
    WorkspaceModuleEntry module;
    module.module_path = module_path;
    module.source_size = static_cast<uint32_t>(std::min<uint64_t>(info.size, UINT32_MAX));
    module.parser_authority = u"Lintra.Syntax";
    module.parser_version = u"in-memory";
    entries.push_back(std::move(module));
  }
}

void add_diagnostic(SrcWorkspace& workspace, const std::u16string& text) {
  if (std::find(workspace.diagnostics.begin(), workspace.diagnostics.end(), text) ==
      workspace.diagnostics.end()) {
    workspace.diagnostics.push_back(text);
  }
}

// What the manifest says of one module: its IR digest, and the digest and length of the text
// the IR was made from. Unknown lines are read past; a required line missing rejects.
struct CachedModule {
  std::string ir_digest;
  std::string source_digest;
  std::string source_size;
};

CachedModule cached_module(const std::u16string& manifest, const std::string& module_path) {
  const auto lines = manifest_lines(manifest);
  bool schema = false;
  bool version = false;
  bool contract = false;
  bool fingerprint = false;
  bool found = false;
  CachedModule module;
  for (const auto& line : lines) {
    if (line == ir_cache_schema) schema = true;
    if (line.rfind("parser_version=", 0) == 0 && line.size() > 15) version = true;
    if (line == "ir_lowering_contract=pelmora77.syntax-ir.program-sha256.v1") contract = true;
    if (line == std::string("ir_lowering_fingerprint=") + ir_lowering_fingerprint) {
      fingerprint = true;
    }
    const auto fields = split_tabs(line);
    if (fields.size() >= 4 && fields[0] == module_path) {
      found = true;
      module.source_digest = fields[1];
      module.source_size = fields[2];
      module.ir_digest = line.substr(fields[0].size() + fields[1].size() + fields[2].size() + 3);
    }
  }
  if (!schema || !version || !contract || !fingerprint || !found) reject_manifest();
  return module;
}

// Steps of the IR lookup; raises the code of the first doubt.
void find_ir(SrcWorkspace& workspace, const std::u16string& relative, ModuleResource* out) {
  const auto elements = relative_path_elements(relative);
  std::vector<std::u16string> beside_elements = elements;
  beside_elements.back() += u".ir.bin";
  const std::u16string beside = join_path(workspace.root, beside_elements);
  const std::u16string cache = cache_folder(workspace.root);
  const std::u16string cached = join_path(cache, beside_elements);
  const std::u16string manifest = join_path(cache, {u"manifest.tsv"});
  const bool has_beside = exists(beside);
  const bool has_cached = exists(cached);
  if (has_beside && has_cached) fail("src-module-ir-ambiguous");
  const bool has_manifest = info_of(manifest, "status").kind == platform::PathKind::file;
  if (has_manifest && !has_cached && !has_beside) fail("src-module-ir-missing");
  if (!has_beside && !has_cached) return;
  const std::u16string chosen = has_cached ? cached : beside;
  if (!is_within_root(chosen, workspace.root) ||
      info_of(chosen, "status").kind != platform::PathKind::file ||
      leaves_root_or_crosses_link(chosen, workspace.root)) {
    fail("src-module-ir-rejected");
  }
  if (has_cached) {
    if (!is_within_root(manifest, workspace.root) ||
        leaves_root_or_crosses_link(manifest, workspace.root)) {
      reject_manifest();
    }
    const std::string module_path = wide_to_utf8_strict(generic(relative_resource_key(relative)));
    const CachedModule module = cached_module(manifest, module_path);
    if (sha256_file_hex(chosen) != module.ir_digest) reject_manifest();
    // IR made from an older text of the module must not run after the module changed.
    if (module.source_digest != sha256_hex(out->source_utf8) ||
        module.source_size != std::to_string(out->source_utf8.size())) {
      fail("src-module-ir-stale");
    }
  }
  std::vector<uint8_t> ir;
  if (!platform::read_whole_file(chosen, max_ir_size, &ir)) fail("src-module-ir-rejected");
  if (!has_cached) {
    const IrHeaderCheck check = current_header_check();
    if (!check || !check(ir, out->source_utf8)) fail("src-module-ir-stale");
  }
  out->ir = std::move(ir);
  const std::u16string chosen_relative =
      has_cached ? u".lintra/ir-cache/" + generic(relative_resource_key(relative)) + u".ir.bin"
                 : generic(relative_resource_key(relative)) + u".ir.bin";
  out->ir_logical_name = u"src/" + chosen_relative;
}

}  // namespace

void set_ir_header_check(IrHeaderCheck check) {
  std::lock_guard<std::mutex> lock(header_check_mutex);
  header_check = std::move(check);
}

std::u16string folded_resource_key(const std::u16string& path) {
  std::u16string key = generic(relative_resource_key(path));
  for (char16_t& unit : key) {
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit + 32);
    if (unit >= 0x0410 && unit <= 0x042F) unit = static_cast<char16_t>(unit + 32);
    if (unit == 0x0401) unit = 0x0451;
  }
  return key;
}

bool parse_manifest_count(std::string_view text, uint32_t* value) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<uint64_t>(c - '0');
  }
  if (number > UINT32_MAX) return false;
  *value = static_cast<uint32_t>(number);
  return true;
}

std::vector<WorkspaceModuleEntry> read_workspace_ir_cache(const std::u16string& root,
                                                          const std::u16string& manifest) {
  (void)root;
  const auto lines = manifest_lines(manifest);
  if (lines.empty() || lines[0] != ir_cache_schema) reject_manifest();
  std::string version;
  uint32_t count = 0;
  bool seen_authority = false, seen_version = false, seen_contract = false,
       seen_fingerprint = false, seen_count = false;
  const auto once = [](bool& seen) {
    if (seen) reject_manifest();
    seen = true;
  };
  std::vector<std::pair<std::string, WorkspaceModuleEntry>> modules;
  std::set<std::u16string> folded;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) reject_manifest();
    if (line.rfind("parser_authority=", 0) == 0) {
      once(seen_authority);
      if (line != "parser_authority=Lintra.Syntax") reject_manifest();
    } else if (line.rfind("parser_version=", 0) == 0) {
      once(seen_version);
      version = line.substr(15);
      if (version.empty() || version.size() > 128 ||
          version.find_first_of("\t\r\n") != std::string::npos) {
        reject_manifest();
      }
    } else if (line.rfind("ir_lowering_contract=", 0) == 0) {
      once(seen_contract);
      if (line != "ir_lowering_contract=pelmora77.syntax-ir.program-sha256.v1") reject_manifest();
    } else if (line.rfind("ir_lowering_fingerprint=", 0) == 0) {
      once(seen_fingerprint);
      if (line != std::string("ir_lowering_fingerprint=") + ir_lowering_fingerprint) {
        reject_manifest();
      }
    } else if (line.rfind("module_count=", 0) == 0) {
      once(seen_count);
      if (!parse_manifest_count(std::string_view(line).substr(13), &count)) reject_manifest();
    } else {
      const auto fields = split_tabs(line);
      uint32_t size = 0;
      if (fields.size() != 4 || !is_hex_digest(fields[1]) || !is_hex_digest(fields[3]) ||
          !parse_manifest_count(fields[2], &size)) {
        reject_manifest();
      }
      std::u16string path;
      try {
        path = utf8_to_wide_strict(fields[0]);
      } catch (const std::exception&) {
        reject_manifest();
      }
      if (!folded.insert(folded_resource_key(path)).second) reject_manifest();
      WorkspaceModuleEntry entry;
      entry.module_path = path;
      entry.ir_path = u".lintra/ir-cache/" + path + u".ir.bin";
      entry.source_digest = fields[1];
      entry.source_size = size;
      entry.ir_digest = fields[3];
      entry.parser_authority = u"Lintra.Syntax";
      modules.emplace_back(fields[0], std::move(entry));
    }
  }
  if (!seen_authority || !seen_version || !seen_contract || !seen_fingerprint || !seen_count ||
      modules.size() != count) {
    reject_manifest();
  }
  std::sort(modules.begin(), modules.end(),
            [](const auto& left, const auto& right) { return left.first < right.first; });
  std::vector<WorkspaceModuleEntry> entries;
  const std::u16string wide_version = utf8_to_wide_strict(version);
  for (auto& [key, entry] : modules) {
    entry.parser_version = wide_version;
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool build_module_inventory(SrcWorkspace& workspace) {
  workspace.last_error.clear();
  if (!workspace.valid) return false;
  if (workspace.inventory_built) return true;
  try {
    const std::u16string manifest = join_path(cache_folder(workspace.root), {u"manifest.tsv"});
    std::vector<WorkspaceModuleEntry> entries;
    if (info_of(manifest, "status").kind == platform::PathKind::file) {
      entries = read_workspace_ir_cache(workspace.root, manifest);
    } else {
      std::set<std::u16string> seen;
      walk(workspace.root, workspace.root, u"", seen, entries);
      std::sort(entries.begin(), entries.end(), [](const auto& left, const auto& right) {
        return left.module_path < right.module_path;
      });
    }
    workspace.module_inventory = std::move(entries);
    workspace.inventory_built = true;
    return true;
  } catch (const std::exception& error) {
    workspace.last_error = utf8_to_wide_strict(error.what());
    return false;
  }
}

bool read_module_under_gate(SrcWorkspace& workspace, const std::u16string& relative_path,
                            ModuleResource* out) {
  ResourceIdentity identity;
  if (!read_src_resource(workspace, relative_path, &out->text, &out->logical_name, &identity)) {
    return false;
  }
  out->digest = identity.sha256;
  try {
    out->source_utf8 = wide_to_utf8_strict(out->text);
    find_ir(workspace, relative_path, out);
  } catch (const std::exception& error) {
    std::u16string detail;
    try {
      detail = utf8_to_wide_strict(error.what());
    } catch (const std::exception&) {
      detail = u"src-module-ir-rejected";
    }
    add_diagnostic(workspace, u"src-module-ir-cache-fallback:" + detail);
    out->ir.clear();
    out->ir_logical_name.clear();
  }
  workspace.last_error.clear();
  return true;
}

bool read_module_with_ir(SrcWorkspace& workspace, const std::u16string& relative_path,
                         ModuleResource* out) {
  workspace.last_error.clear();
  if (out != nullptr) *out = ModuleResource{};
  if (!workspace.valid || out == nullptr) return false;
  PublicationGate gate;
  try {
    if (!workspace.gate.locked) gate = acquire_stable_read_gate(publication_root(workspace));
  } catch (const std::exception& error) {
    workspace.last_error = utf8_to_wide_strict(error.what());
    workspace.publication_in_doubt = workspace.last_error == u"src-publication-recovery-failed" ||
                                     workspace.last_error == u"src-publication-preimage-missing";
    return false;
  }
  const bool ok = read_module_under_gate(workspace, relative_path, out);
  if (!ok) {
    workspace.publication_in_doubt = workspace.last_error == u"src-publication-recovery-failed" ||
                                     workspace.last_error == u"src-publication-preimage-missing";
  }
  return ok;
}

}  // namespace pelmora77::source

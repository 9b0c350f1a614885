// The naming table of forms and modules and the reading of form resources. A form read holds the
// read gate for the whole call; its form module is read on a background task that works on a
// detached copy of the workspace record, so the two threads never write the same error text or
// diagnostics list (the task's diagnostics are merged once it has been joined).
#include "metadata/source/form_resources.h"

#include <algorithm>
#include <cwctype>
#include <future>
#include <map>
#include <stdexcept>

#include "core/failure.h"

#include "core/text/cp1251.h"
#include "metadata/source/file_system_error.h"
#include "metadata/source/publication_gate.h"
#include "metadata/source/publication_run.h"
#include "metadata/source/source_text.h"
#include "metadata/source/src_workspace.h"
#include "metadata/source/windows_path.h"
#include "metadata/source/zentak_project.h"
#include "platform/file_system.h"

namespace pelmora77::source {
namespace {

constexpr uint64_t max_form_file_size = 256ull << 20;

[[noreturn]] void fail(const std::string& code) { throw Failure(code); }

void set_error(SrcWorkspace& workspace, const std::exception& error) {
  try {
    workspace.last_error = utf8_to_wide_strict(error.what());
  } catch (const std::exception& conversion) {
    workspace.last_error = utf8_to_wide_strict(conversion.what());
  }
}

void replace_all(std::u16string& text, std::u16string_view from, std::u16string_view to) {
  size_t at = 0;
  while ((at = text.find(from, at)) != std::u16string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

platform::PathInfo info_of(const std::u16string& path) {
  platform::PathInfo info;
  if (!platform::path_info(path, &info)) throw_file_system_error("status");
  return info;
}

bool is_regular(const std::u16string& path) {
  return info_of(path).kind == platform::PathKind::file;
}

// A file inside base, regular, reached without links.
bool usable(const std::u16string& path, const std::u16string& base) {
  return is_within_root(path, base) && is_regular(path) && !leaves_root_or_crosses_link(path, base);
}

std::vector<uint8_t> read_bytes(const std::u16string& path) {
  std::vector<uint8_t> bytes;
  if (!platform::read_whole_file(path, max_form_file_size, &bytes)) {
    throw_file_system_error("read");
  }
  return bytes;
}

std::string as_text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

const FormPathTemplate* find_entry(const SrcWorkspace& workspace, const std::u16string& kind,
                                   const std::u16string& role) {
  for (const auto& entry : workspace.form_templates) {
    if (entry.object_kind == kind && entry.form_role == role) return &entry;
  }
  return nullptr;
}

const std::vector<std::u16string>& chosen_templates(const FormPathTemplate& entry,
                                                    const std::u16string& form_name) {
  if (!form_name.empty() && !entry.named.empty()) return entry.named;
  if (!entry.defaults.empty()) return entry.defaults;
  return entry.fixed;
}

void check_names(const std::u16string& object_name, const std::u16string& form_name) {
  check_source_logical_name(object_name);
  if (!form_name.empty()) check_source_logical_name(form_name);
}

std::u16string folder_of(const std::u16string& key) {
  const size_t slash = key.rfind(u'/');
  return slash == std::u16string::npos ? std::u16string() : key.substr(0, slash);
}

std::u16string in_folder(const std::u16string& folder, const std::u16string& name) {
  return folder.empty() ? name : folder + u"/" + name;
}

std::u16string tree_path(const SrcWorkspace& workspace, const std::u16string& key) {
  return join_path(workspace.root, relative_path_elements(key));
}

// A workspace record for the background module read: the same tree, none of the caller's
// error text, diagnostics or gate (the caller's gate covers the task until it is joined).
void copy_for_task(const SrcWorkspace& from, SrcWorkspace& to) {
  to.root = from.root;
  to.project_root = from.project_root;
  to.overlay_root = from.overlay_root;
  to.layout = from.layout;
  to.content_manifest = from.content_manifest;
  to.overlay_manifest = from.overlay_manifest;
  to.valid = from.valid;
  to.canonical_layout = from.canonical_layout;
}

struct ModuleTaskResult {
  bool ok = false;
  ModuleResource module;
  std::u16string error;
  std::vector<std::u16string> diagnostics;
};

void read_table_templates(const SrcWorkspace& workspace, const std::u16string& folder,
                          std::vector<FormTableTemplate>* templates) {
  const std::u16string order = tree_path(workspace, in_folder(folder, u"ПорядокОбъектов.ord"));
  if (info_of(order).kind == platform::PathKind::missing || !usable(order, workspace.root)) return;
  const std::string bytes = as_text(read_bytes(order));
  check_src_text_rules(bytes);
  const std::u16string text = text::decode_cp1251(bytes);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(u'\n', at);
    if (end == std::u16string::npos) end = text.size();
    std::u16string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    std::vector<std::u16string> fields(1);
    for (const char16_t unit : line) {
      if (unit == u'\t') {
        fields.emplace_back();
      } else {
        fields.back().push_back(unit);
      }
    }
    if (fields.size() < 4) continue;
    const std::u16string& file = fields[2];
    if (file.empty() || has_windows_root(file) ||
        file.find_first_of(u"/\\") != std::u16string::npos || file.size() <= 4 ||
        file.compare(file.size() - 4, 4, u".mxl") != 0) {
      continue;
    }
    const std::u16string key = in_folder(folder, file);
    const std::u16string path = tree_path(workspace, key);
    if (!usable(path, workspace.root)) continue;
    FormTableTemplate entry;
    entry.logical_name = u"src/" + key;
    entry.name = fields[3];
    entry.size = info_of(path).size;
    templates->push_back(std::move(entry));
  }
}

void read_print_template(const SrcWorkspace& workspace, const std::u16string& folder,
                         FormResource* out) {
  const std::u16string profile = tree_path(workspace, in_folder(folder, u"Container.Profile"));
  if (info_of(profile).kind == platform::PathKind::missing || !usable(profile, workspace.root)) {
    return;
  }
  const auto name = parse_container_profile(text::decode_cp1251(as_text(read_bytes(profile))));
  if (!name || name->empty()) return;
  if (*name == u"\u0001Blank") {
    out->print_template_state = print_template_blank;
    return;
  }
  FormTableTemplate* match = nullptr;
  int matches = 0;
  for (auto& entry : out->table_templates) {
    if (entry.name == *name) {
      match = &entry;
      ++matches;
    }
  }
  if (matches != 1) {
    out->print_template_state = print_template_missing;
    return;
  }
  match->content = read_bytes(tree_path(workspace, match->logical_name.substr(4)));
  match->loaded = true;
  out->print_template_state = print_template_loaded;
}

struct StateStamp {
  platform::PathKind kind = platform::PathKind::missing;
  uint64_t size = 0;
  int64_t write_time = 0;
  bool operator==(const StateStamp&) const = default;
};

StateStamp state_stamp(const std::u16string& root) {
  const platform::PathInfo info = info_of(publication_state_path(root));
  return StateStamp{info.kind, info.size, info.write_time};
}

bool read_form_locked(SrcWorkspace& workspace, const std::u16string& requested_kind,
                      const std::u16string& object_name, const std::u16string& form_name,
                      int32_t role, FormResource* out) {
  check_names(object_name, form_name);
  const std::u16string kind = requested_kind == u"catalog" ? u"directory" : requested_kind;
  const std::u16string form_role = role == 0 ? u"form_list" : role == 2 ? u"form_group" : u"form";
  const FormPathTemplate* entry = find_entry(workspace, kind, form_role);
  if (entry == nullptr) return false;
  std::vector<std::u16string> found;
  const auto collect = [&](const std::vector<std::u16string>& patterns) {
    for (const auto& pattern : patterns) {
      const std::u16string key = resolve_form_template(pattern, object_name, form_name);
      std::u16string path;
      resolve_src_read_path(workspace, &path, key);
      if (workspace.canonical_layout ? is_regular(path)
                                     : workspace.content_manifest.count(key) > 0) {
        found.push_back(key);
      }
    }
  };
  std::vector<std::u16string> patterns = chosen_templates(*entry, form_name);
  if (role != 0 && role != 2 && kind == u"document" && object_name == u"Операция") {
    patterns.push_back(u"ПараметрыБухгалтерии/Операция/ФормаОперации/Форма.frm");
  }
  collect(patterns);
  if (role != 0 && found.empty() && !form_name.empty() && entry->fallback) {
    collect(entry->defaults);
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  if (found.empty()) {
    if (role == 0) {
      fail("form-resource-missing: " + wide_to_utf8_strict(requested_kind) + "." +
           wide_to_utf8_strict(object_name) + "." + wide_to_utf8_strict(form_name));
    }
    return false;
  }
  if (found.size() > 1) fail("src-resource-ambiguous");
  const std::u16string key = found.front();
  std::u16string path;
  resolve_src_read_path(workspace, &path, key);
  const std::u16string base =
      is_within_root(path, workspace.root) ? workspace.root : publication_root(workspace);
  if (!usable(path, base)) fail("src-resource-unavailable");
  std::vector<uint8_t> bytes = read_bytes(path);
  std::string digest = sha256_hex(as_text(bytes));
  if (!workspace.canonical_layout) {
    const auto recorded = workspace.content_manifest.find(key);
    if (recorded == workspace.content_manifest.end() || recorded->second != digest) {
      fail("src-resource-changed-without-manifest");
    }
  }
  bool overlay = false;
  const auto overlay_entry = workspace.overlay_manifest.find(key);
  if (overlay_entry != workspace.overlay_manifest.end()) {
    const std::u16string overlay_path =
        join_path(workspace.overlay_root, relative_path_elements(key));
    if (workspace.overlay_root.empty() || !usable(overlay_path, workspace.overlay_root)) {
      fail("src-overlay-provenance-mismatch");
    }
    const std::vector<uint8_t> overlay_bytes = read_bytes(overlay_path);
    const std::string expected_base = workspace.canonical_layout ? std::string() : digest;
    if (overlay_entry->second.base_sha256 != expected_base ||
        overlay_entry->second.overlay_sha256 != sha256_hex(as_text(overlay_bytes))) {
      fail("src-overlay-provenance-mismatch");
    }
    bytes = overlay_bytes;
    digest = sha256_hex(as_text(bytes));
    overlay = true;
  }

  const std::u16string folder = folder_of(key);
  const std::u16string module_key = in_folder(folder, u"МодульФормы.1s");
  SrcWorkspace task_workspace;
  copy_for_task(workspace, task_workspace);
  auto task = std::async(std::launch::async, [&task_workspace, module_key] {
    ModuleTaskResult result;
    result.ok = read_module_under_gate(task_workspace, module_key, &result.module);
    result.error = task_workspace.last_error;
    result.diagnostics = task_workspace.diagnostics;
    return result;
  });
  // The task is joined on every path out of here, also when the form text is refused.
  struct Join {
    std::future<ModuleTaskResult>& task;
    ~Join() {
      if (task.valid()) task.wait();
    }
  } join{task};

  const std::string content = as_text(bytes);
  check_src_text_rules(content);
  *out = FormResource{};
  out->form_text = text::decode_cp1251(content);
  out->logical_name = (overlay ? u"overlay/" : u"src/") + key;
  out->sha256 = digest;
  out->from_overlay = overlay;

  ModuleTaskResult module = task.get();
  for (const auto& diagnostic : module.diagnostics) {
    if (std::find(workspace.diagnostics.begin(), workspace.diagnostics.end(), diagnostic) ==
        workspace.diagnostics.end()) {
      workspace.diagnostics.push_back(diagnostic);
    }
  }
  if (!module.ok && !module.error.empty()) fail("src-form-module-rejected");
  if (module.ok) {
    out->module_text = std::move(module.module.text);
    out->module_logical_name = std::move(module.module.logical_name);
    out->module_sha256 = std::move(module.module.digest);
    out->module_ir = std::move(module.module.ir);
    out->module_ir_logical_name = std::move(module.module.ir_logical_name);
  }
  if (!overlay) {
    try {
      read_table_templates(workspace, folder, &out->table_templates);
    } catch (const std::exception&) {
      out->table_templates.clear();
    }
    try {
      read_print_template(workspace, folder, out);
    } catch (const std::exception&) {
      for (auto& entry : out->table_templates) {
        entry.loaded = false;
        entry.content.clear();
      }
      out->print_template_state = print_template_none;
    }
  }
  return true;
}

}  // namespace

std::vector<FormPathTemplate> fill_canonical_form_templates() {
  return {
      {u"directory", u"form", {u"Справочники/{object}/Форма.frm"}, {}, {}, false},
      {u"directory", u"form_group", {u"Справочники/{object}/ФормаГруппы/Форма.frm"}, {}, {}, false},
      {u"directory",
       u"form_list",
       {},
       {u"Справочники/{object}/{form}.fls/Форма.frm"},
       {u"Справочники/{object}/ФормаСписка.fls/Форма.frm"},
       false},
      {u"document", u"form", {u"Документы/{object}/Форма.frm"}, {}, {}, false},
      {u"accounting_operation_journal",
       u"form_list",
       {u"ПараметрыБухгалтерии/Операция/{form}.fls/Форма.frm"},
       {},
       {},
       false},
      {u"accounting_posting_journal",
       u"form_list",
       {u"ПараметрыБухгалтерии/Проводка/{form}.fls/Форма.frm"},
       {},
       {},
       false},
      {u"journal",
       u"form_list",
       {u"ЖурналыДокументов/{object}/{form}.fls/Форма.frm"},
       {},
       {},
       false},
      {u"report", u"form", {u"Отчеты/{object}/Форма.frm"}, {}, {}, false},
      {u"account",
       u"form_list",
       {u"ПараметрыБухгалтерии/Счета/{form}.fls/Форма.frm"},
       {},
       {},
       false},
      {u"account", u"form", {u"ПараметрыБухгалтерии/Счета/ФормаСчета/Форма.frm"}, {}, {}, false},
      {u"processing", u"form", {u"Обработки/{object}/Форма.frm"}, {}, {}, false},
  };
}

std::u16string resolve_form_template(const std::u16string& pattern, const std::u16string& object,
                                     const std::u16string& form) {
  std::u16string text = pattern;
  replace_all(text, u"{object}", object);
  replace_all(text, u"{form}", form);
  if (text.find(u'{') != std::u16string::npos || has_windows_root(text)) {
    throw std::runtime_error("source template is unresolved");
  }
  for (const auto& element : split_path_elements(text)) {
    if (element == u"..") throw std::runtime_error("source template traversal");
  }
  std::u16string key = relative_resource_key(text);
  return key;
}

bool find_source_resources(SrcWorkspace& workspace, const std::u16string& object_kind,
                           const std::u16string& object_name, const std::u16string& form_name,
                           const std::u16string& role, std::vector<std::u16string>* names) {
  workspace.last_error.clear();
  if (!workspace.valid || names == nullptr) return false;
  names->clear();
  try {
    check_names(object_name, form_name);
    const std::u16string kind = object_kind == u"catalog" ? u"directory" : object_kind;
    if (kind == u"document" && role == u"object_module") {
      const std::u16string key = u"Документы/" + object_name + u"/МодульПроведения.1s";
      std::u16string path;
      resolve_src_target(workspace, &path, key);
      if (!is_regular(path)) return false;
      names->push_back(u"src/" + key);
      return true;
    }
    const bool module_role = role == u"form_module" || role == u"form_group_module";
    const std::u16string form_role = role == u"form_module"
                                         ? (form_name.empty() ? u"form" : u"form_list")
                                     : role == u"form_group_module" ? u"form_group"
                                                                    : role;
    const FormPathTemplate* entry = find_entry(workspace, kind, form_role);
    if (entry == nullptr) return false;
    const auto collect = [&](const std::vector<std::u16string>& patterns) {
      for (const auto& pattern : patterns) {
        std::u16string key = resolve_form_template(pattern, object_name, form_name);
        if (module_role) key = in_folder(folder_of(key), u"МодульФормы.1s");
        std::u16string path;
        resolve_src_target(workspace, &path, key);
        if (workspace.canonical_layout ? is_regular(path)
                                       : workspace.content_manifest.count(key) > 0) {
          names->push_back(u"src/" + key);
        }
      }
    };
    collect(chosen_templates(*entry, form_name));
    if (names->empty() && !form_name.empty() && entry->fallback) collect(entry->defaults);
    std::sort(names->begin(), names->end());
    names->erase(std::unique(names->begin(), names->end()), names->end());
    return !names->empty();
  } catch (const std::exception& error) {
    set_error(workspace, error);
    return false;
  }
}

bool read_form_resource(SrcWorkspace& workspace, const std::u16string& object_kind,
                        const std::u16string& object_name, const std::u16string& form_name,
                        int32_t role, FormResource* out) {
  workspace.last_error.clear();
  if (!workspace.valid || out == nullptr) return false;
  try {
    PublicationGate gate;
    bool probe = false;
    StateStamp before;
    if (!workspace.gate.locked) {
      const std::u16string root = publication_root(workspace);
      gate = acquire_stable_read_gate(root);
      probe = !gate.locked;
      if (probe) before = state_stamp(root);
    }
    if (!read_form_locked(workspace, object_kind, object_name, form_name, role, out)) return false;
    if (probe && !(state_stamp(publication_root(workspace)) == before)) {
      fail("src-publication-changed-during-form-read");
    }
    return true;
  } catch (const std::exception& error) {
    set_error(workspace, error);
    return false;
  }
}

std::optional<std::u16string> parse_container_profile(const std::u16string& text) {
  size_t at = 0;
  const auto skip_space = [&] {
    while (at < text.size() && std::iswspace(static_cast<wint_t>(text[at]))) ++at;
  };
  const auto take = [&](char16_t unit) {
    skip_space();
    if (at >= text.size() || text[at] != unit) return false;
    ++at;
    return true;
  };
  const auto quoted = [&](std::u16string* value) {
    skip_space();
    if (at >= text.size() || text[at] != u'"') return false;
    ++at;
    value->clear();
    for (;;) {
      if (at >= text.size()) return false;
      if (text[at] == u'"') {
        if (at + 1 < text.size() && text[at + 1] == u'"') {
          value->push_back(u'"');
          at += 2;
          continue;
        }
        ++at;
        return true;
      }
      value->push_back(text[at++]);
    }
  };
  std::map<std::u16string, std::u16string> entries;
  if (!take(u'{')) return std::nullopt;
  for (;;) {
    std::u16string name, value, empty;
    if (!take(u'{') || !quoted(&name) || !take(u',') || !quoted(&value) || !take(u',') ||
        !quoted(&empty) || !empty.empty() || !take(u'}')) {
      return std::nullopt;
    }
    if (!entries.emplace(name, value).second) return std::nullopt;
    if (take(u',')) {
      if (take(u'}')) break;  // a comma may also follow the last entry
      continue;
    }
    if (!take(u'}')) return std::nullopt;
    break;
  }
  skip_space();
  if (at != text.size() || entries.size() != 5) return std::nullopt;
  for (const char16_t* required :
       {u"MoxelName", u"MoxelPos", u"UUID", u"Entry", u"MoxelNextMode"}) {
    if (entries.count(required) == 0) return std::nullopt;
  }
  return entries[u"MoxelName"];
}

}  // namespace pelmora77::source

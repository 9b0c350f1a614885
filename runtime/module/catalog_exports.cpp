// Module context: exported global variables that stand for catalogs receive their catalog
// objects once per session, before any form runs.
#include <map>

#include "core/text/text.h"
#include "metadata/model/application_model.h"
#include "runtime/module/module_context.h"
#include "runtime/module/module_source_scan.h"

namespace pelmora77::module {

namespace {

std::string folded_name(std::string_view name) { return text::utf8_copy_or_empty(name); }

// The catalog an explicit top-level "Имя = СоздатьОбъект("Справочник.Имя")" line names.
void collect_explicit_exports(const std::string& module_text, const std::set<std::string>& pending,
                              std::map<std::string, std::u16string>& exports) {
  constexpr std::string_view catalog_prefix = "Справочник.";
  for (const std::string_view raw : split_source_lines(module_text)) {
    std::string line = trim_ascii_whitespace(std::string(raw));
    if (const size_t comment = line.find("//"); comment != std::string::npos) line.resize(comment);
    line = trim_ascii_whitespace(line);
    if (!line.empty() && line.back() == ';') line.pop_back();
    const size_t equals = line.find('=');
    if (equals == std::string::npos || line.find('=', equals + 1) != std::string::npos) continue;
    const std::string name = folded_name(trim_ascii_whitespace(line.substr(0, equals)));
    if (name.empty() || !pending.count(name)) continue;
    const std::string right = trim_ascii_whitespace(line.substr(equals + 1));
    if (!line_starts_with_keyword(right, "СоздатьОбъект")) continue;
    const size_t open = right.find('"');
    const size_t close = open == std::string::npos ? open : right.find('"', open + 1);
    if (close == std::string::npos) continue;
    const std::string argument = right.substr(open + 1, close - open - 1);
    if (argument.compare(0, catalog_prefix.size(), catalog_prefix) != 0) continue;
    const std::u16string catalog = utf8_to_utf16(argument.substr(catalog_prefix.size()));
    if (!catalog.empty()) exports.emplace(name, catalog);
  }
}

}  // namespace

bool ModuleContext::prepare_global_catalog_exports(std::string& error) {
  error.clear();
  if (!model_ || !universe_) return true;
  std::string module_text;
  std::set<std::string> pending;
  {
    std::lock_guard<std::recursive_mutex> lock(session_state_->mutex);
    if (session_state_->catalog_exports_prepared) return true;
    module_text = session_state_->module_text;
    for (const auto& [name, value] : session_state_->global_variables) {
      if (value.kind() == runtime_kind::none && session_state_->global_assignable_names.count(name))
        pending.insert(name);
    }
  }
  std::map<std::string, std::u16string> exports;
  collect_explicit_exports(module_text, pending, exports);
  for (const application::MetadataObject& object : model_->objects) {
    if (object.kind != u"catalog" || object.name.empty()) continue;
    const std::string name = folded_name(utf16_to_utf8(object.name));
    if (pending.count(name)) exports.emplace(name, object.name);
  }
  for (const auto& [variable, catalog] : exports) {
    RuntimeRequest create;
    create.kind = request_kind::create_object;
    create.name = "Справочник." + utf16_to_utf8(catalog);
    const RuntimeResponse created = global_.invoke(create);
    if (!created.handled || !created.ok || created.value.kind() != runtime_kind::object ||
        created.value.context() != "catalog.legacy") {
      error = created.code.empty() ? "global-catalog-export-preparation-failed:" + variable
                                   : created.code;
      return false;
    }
    std::lock_guard<std::recursive_mutex> lock(session_state_->mutex);
    const auto slot = session_state_->global_variables.find(variable);
    if (slot != session_state_->global_variables.end() && slot->second.kind() == runtime_kind::none)
      slot->second = created.value;
  }
  std::lock_guard<std::recursive_mutex> lock(session_state_->mutex);
  session_state_->catalog_exports_prepared = true;
  return true;
}

}  // namespace pelmora77::module

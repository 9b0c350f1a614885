// Module context: the form's own object (its subject), receiver bindings, form layers and the
// periodic attribute reads at a date.
#include <utility>

#include "core/text/text.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/runtime/runtime_responses.h"
#include "runtime/module/module_context.h"

namespace pelmora77::module {

namespace {

std::vector<std::string> layer_list(std::string_view text) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    std::string_view piece = text.substr(start, comma - start);
    const size_t first = piece.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos) {
      piece = piece.substr(first, piece.find_last_not_of(" \t\r\n") - first + 1);
      bool seen = false;
      for (const std::string& name : names) seen = seen || name == piece;
      if (!seen) names.emplace_back(piece);
    }
    start = comma + 1;
  }
  return names;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& candidate : names) {
    if (candidate == name) return true;
  }
  return false;
}

bool is_document_or_catalog(const value::V7Value& value) {
  return value.has_reference && (value.kind == value::kind::catalog_reference ||
                                 value.kind == value::kind::document_reference);
}

}  // namespace

std::string combine_layer_names(std::string_view current, std::string_view requested,
                                int64_t mode) {
  const std::vector<std::string> have = layer_list(current);
  const std::vector<std::string> asked = layer_list(requested);
  std::vector<std::string> result;
  if (mode == 2) {
    result = asked;
  } else if (mode == 1) {
    result = have;
    for (const std::string& name : asked) {
      if (!contains(result, name)) result.push_back(name);
    }
  } else if (mode == 0) {
    for (const std::string& name : have) {
      if (!contains(asked, name)) result.push_back(name);
    }
  } else {
    result = have;
  }
  std::string joined;
  for (const std::string& name : result) {
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  return joined;
}

RuntimeValue make_form_value(std::string_view handle) {
  return RuntimeValue::from_text_with_context("form", handle);
}

RuntimeValue make_form_bookmarks_value(std::string_view handle) {
  return RuntimeValue::from_text_with_context("form.bookmarks", handle);
}

bool ModuleContext::targets_subject(const RuntimeRequest& request) const {
  return request.kind == request_kind::object_member && subject_.kind() == runtime_kind::object &&
         subject_.context() != "form.context" && request.name == subject_.context() &&
         request.owner == subject_.text();
}

bool ModuleContext::rebind_subject(const RuntimeValue& replacement, std::string* error) {
  auto fail = [error](const char* code) {
    if (error) *error = code;
    return false;
  };
  value::V7Value current;
  if (!value::restore_v7_value(subject_, &current))
    return fail("form-context-subject-current-invalid");
  value::V7Value next;
  if (!value::restore_v7_value(replacement, &next))
    return fail("form-context-subject-replacement-invalid");
  if (!is_document_or_catalog(current))
    return fail("form-context-subject-current-reference-required");
  if (!is_document_or_catalog(next))
    return fail("form-context-subject-replacement-reference-required");
  if (next.reference.empty) return fail("form-context-subject-replacement-empty");
  if (current.kind != next.kind) return fail("form-context-subject-kind-mismatch");
  if (current.reference.object_kind != next.reference.object_kind ||
      current.reference.metadata != next.reference.metadata)
    return fail("form-context-subject-metadata-mismatch");
  RuntimeValue subject = replacement;
  subject.set_language_type("ГрупповойКонтекст");
  if (!global_.assign_existing_global("Контекст", subject))
    return fail("form-context-subject-global-rebind-failed");
  subject_ = std::move(subject);
  if (error) error->clear();
  return true;
}

std::optional<ReceiverBinding> ModuleContext::find_receiver_binding(std::string_view name,
                                                                    int32_t expected_kind) const {
  if (name.empty() || !text::is_valid_utf8(name)) return std::nullopt;
  const auto found = receiver_bindings_.find(std::string(name));
  if (found == receiver_bindings_.end() || found->second.value_kind != expected_kind)
    return std::nullopt;
  return found->second;
}

void ModuleContext::set_module_periodic_date(std::optional<std::string> date) {
  module_periodic_date_ = date;
  if (!periodic_catalog_state_) return;
  periodic_catalog_state_->default_date = date;
  if (!date) return;
  for (auto& [handle, binding] : periodic_catalog_state_->bindings) {
    if (!binding.date) binding.date = date;
  }
}

RuntimeResponse periodic_attribute_at_date(const PeriodicCatalogContextState* state,
                                           const PeriodicCatalogContextState::Binding& binding,
                                           const RuntimeRequest& request) {
  if (!state || !state->reader) return make_error_response("periodic-attribute-source-unavailable");
  if (request.arguments.size() != 1) return make_error_response("periodic-attribute-date-required");
  RuntimeRequest copy = request;
  if (state->date_converter) {
    RuntimeResponse converted = state->date_converter(copy.arguments[0]);
    if (!converted.handled) return make_error_response("periodic-attribute-date-required");
    if (!converted.ok) return converted;
    copy.arguments[0] = std::move(converted.value);
  }
  value::V7Value date;
  if (!value::restore_v7_value(copy.arguments[0], &date) || date.kind != value::kind::date ||
      date.date.empty() || date.date == u"0001-01-01 00:00:00")
    return make_error_response("periodic-attribute-date-required");
  return state->reader(binding, binding.attribute, copy);
}

}  // namespace pelmora77::module

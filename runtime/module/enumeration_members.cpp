// Module context: the members of enumeration values (selected, identifier, ordinal number,
// kind and kind presentation), answered from the configuration only.
#include "core/text/text.h"
#include "core/value/runtime/runtime_responses.h"
#include "metadata/model/application_model.h"
#include "metadata/model/metadata_universe.h"
#include "runtime/module/module_context.h"

namespace pelmora77::module {

namespace {

enum class EnumerationMember { none, selected, identifier, number, kind, kind_presentation };

EnumerationMember enumeration_member(std::string_view member) {
  const std::string key = text::utf8_copy_or_empty(member);
  if (key.empty()) return EnumerationMember::none;
  auto is = [&key](std::string_view name) { return key == text::utf8_copy_or_empty(name); };
  if (is("Выбран") || is("selected")) return EnumerationMember::selected;
  if (is("Идентификатор")) return EnumerationMember::identifier;
  if (is("ПорядковыйНомер") || is("number")) return EnumerationMember::number;
  if (is("Вид") || is("kind")) return EnumerationMember::kind;
  if (is("ПредставлениеВида") || is("kindpresent")) return EnumerationMember::kind_presentation;
  return EnumerationMember::none;
}

RuntimeResponse text_response(std::u16string_view text) {
  return make_value_response(RuntimeValue::from_text(utf16_to_utf8(text)));
}

}  // namespace

RuntimeResponse ModuleContext::call_enumeration_member(const RuntimeRequest& request) {
  constexpr std::string_view prefix = "pelmora77.reference.enumeration.";
  if (request.kind != request_kind::object_member || request.name.size() <= prefix.size() ||
      request.name.compare(0, prefix.size(), prefix) != 0 || !request.arguments.empty())
    return RuntimeResponse();
  const EnumerationMember member = enumeration_member(request.member);
  if (member == EnumerationMember::none) return RuntimeResponse();
  if (member == EnumerationMember::selected)
    return make_value_response(RuntimeValue::from_integer(request.owner.empty() ? 0 : 1));
  if (!universe_) return make_error_response("enumeration-metadata-unavailable");
  const std::u16string key = utf8_to_utf16(std::string_view(request.name).substr(prefix.size()));
  const application::EnumerationDefinition* definition = nullptr;
  for (const application::EnumerationDefinition* candidate : universe_->enumerations()) {
    if (candidate && (candidate->name == key || candidate->id == key)) {
      definition = candidate;
      break;
    }
  }
  if (!definition) return make_error_response("enumeration-identity-unknown");
  if (member == EnumerationMember::kind) {
    if (definition->name.empty())
      return make_error_response("enumeration-kind-metadata-unavailable");
    return text_response(definition->name);
  }
  if (member == EnumerationMember::kind_presentation) {
    for (const std::u16string* text :
         {&definition->presentation, &definition->synonym, &definition->name}) {
      if (!text->empty()) return text_response(*text);
    }
    return make_error_response("enumeration-kind-presentation-unavailable");
  }
  if (request.owner.empty()) {
    return member == EnumerationMember::identifier
               ? make_value_response(RuntimeValue::from_text(""))
               : make_value_response(RuntimeValue::from_integer(0));
  }
  const std::u16string owner = utf8_to_utf16(request.owner);
  for (size_t i = 0; i < definition->values.size(); ++i) {
    const application::EnumerationValue& value = definition->values[i];
    if (value.name != owner && value.id != owner) continue;
    if (member == EnumerationMember::number)
      return make_value_response(RuntimeValue::from_integer(static_cast<int64_t>(i) + 1));
    if (value.name.empty()) return make_error_response("enumeration-value-identity-invalid");
    return text_response(value.name);
  }
  return make_error_response("enumeration-value-unknown");
}

}  // namespace pelmora77::module

// Diagnostic texts of field changes, the document descriptor of a mutation and the refusal
// record of the constant writers.
#include "data/dbf/writes/mutation_helpers.h"

#include "core/text/text.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/values/field_value_text.h"

namespace pelmora77::data {
namespace {

bool is_untyped(const value::V7Value& value) {
  return value.kind == value::kind::none || value.kind == value::kind::scalar;
}

const FieldChange* last_change_of(const DocumentMutationRequest& request, int32_t number) {
  const FieldChange* found = nullptr;
  for (const FieldChange& change : request.header_changes) {
    if (change.targets_standard_field(number)) found = &change;
  }
  return found;
}

// The date part of a date value ("YYYY-MM-DD hh:mm:ss"), else the change's text.
std::u16string date_text_of(const value::V7Value& value) {
  std::u16string text = value.date.empty() ? v7value_text(value) : value.date.substr(0, 10);
  if (text.size() == 8 && text::is_all_digits(text)) {
    text = text.substr(0, 4) + u"-" + text.substr(4, 2) + u"-" + text.substr(6, 2);
  }
  return text;
}

}  // namespace

void describe_field_change(std::u16string& accumulated, const FieldChange& change,
                           std::u16string_view prefix) {
  accumulated += u'|';
  accumulated += prefix;
  const std::u16string route = describe_storage_route(change.field);
  accumulated += route.empty() ? u"<none>" : route;
  accumulated += u'=';
  if (is_untyped(change.value)) {
    accumulated += change.value.text;
    return;
  }
  const std::optional<std::string> text = value_to_field_text(change.value);
  accumulated += text ? utf8_to_utf16(*text) : u"<typed-invalid>";
}

std::optional<object_runtime::DocumentDescriptor> document_number_and_date(
    const DocumentMutationRequest& request, const std::u16string& caller_text) {
  const FieldChange* number_change = last_change_of(request, 7);
  const FieldChange* date_change = last_change_of(request, 8);
  std::u16string number = number_change ? v7value_text(number_change->value) : u"";
  std::u16string date = date_change ? date_text_of(date_change->value) : u"";
  if (caller_text.empty() || number.empty() || date.size() < 10) return std::nullopt;
  object_runtime::DocumentDescriptor descriptor;
  descriptor.kind_code = 2;
  descriptor.caller_text = caller_text;
  descriptor.number = std::move(number);
  descriptor.date = std::move(date);
  return descriptor;
}

ConstantWriteResult make_write_failure(std::u16string code, std::u16string message) {
  return {false, std::move(code), std::move(message)};
}

}  // namespace pelmora77::data

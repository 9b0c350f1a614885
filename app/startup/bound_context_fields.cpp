// Reads of bound names of a card by index.
#include "app/startup/bound_context_fields.h"

#include "core/text/text.h"

namespace pelmora77 {

namespace {

bool same_name(const std::u16string& a, const std::u16string& b) {
  return text::utf8_copy_or_empty(utf16_to_utf8(a)) == text::utf8_copy_or_empty(utf16_to_utf8(b));
}

bool same_binding(const BoundFieldBinding& a, const BoundFieldBinding& b) {
  return a.owner_id == b.owner_id && same_name(a.owner_name, b.owner_name) &&
         a.field_id == b.field_id && same_name(a.field_name, b.field_name);
}

}  // namespace

int32_t read_bound_context_field(const BoundContext* context, size_t index,
                                 module::RuntimeValue& value, std::string& error) {
  if (!context || index >= context->records.size()) {
    error = "bound-context-field-invalid";
    return 2;
  }
  const BoundContextRecord& record = context->records[index];
  if (record.kind == bound_kind::module_value) {
    if (!record.value) {
      error = "bound-context-module-value-invalid";
      return 2;
    }
    value = *record.value;
    return 1;
  }
  const std::vector<BoundFieldValue>* fields =
      record.kind == bound_kind::form_field ? context->form_fields : context->object_fields;
  if (!fields) return 0;
  for (const BoundFieldValue& field : *fields) {
    if (!same_binding(field.binding, record.binding)) continue;
    value = field.value;
    return 1;
  }
  return 0;
}

}  // namespace pelmora77

// Consistency of logical field references.
#include "core/logical_field_ref.h"

namespace pelmora77::field {

bool LogicalFieldRef::is_consistent() const {
  switch (form) {
    case form::attribute:
      return !attribute_name.empty() && standard_field == 0 && form_text.empty();
    case form::standard:
      return attribute_name.empty() && standard_field != 0 && form_text.empty();
    case form::text:
      return attribute_name.empty() && standard_field == 0 && !form_text.empty();
    default:
      return false;
  }
}

bool is_standard_field_13(const LogicalFieldRef& head) {
  return head.form == form::standard && head.standard_field == 13;
}

}  // namespace pelmora77::field

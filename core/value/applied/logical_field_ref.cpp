// Factories and the consistency rule of logical field references.
#include "core/value/applied/logical_field_ref.h"

#include <utility>

namespace pelmora77::field {

LogicalFieldRef LogicalFieldRef::standard_field(int32_t number) {
  LogicalFieldRef ref;
  ref.kind = form::standard;
  ref.number = number;
  return ref;
}

LogicalFieldRef LogicalFieldRef::named_field(std::u16string text) {
  LogicalFieldRef ref;
  ref.kind = form::text;
  ref.presentation = std::move(text);
  return ref;
}

LogicalFieldRef LogicalFieldRef::attribute_field(std::u16string identifier) {
  LogicalFieldRef ref;
  ref.kind = form::attribute;
  ref.name = std::move(identifier);
  return ref;
}

bool LogicalFieldRef::is_consistent() const {
  switch (kind) {
    case form::attribute:
      return !name.empty() && number == 0 && presentation.empty();
    case form::standard:
      return name.empty() && number != 0 && presentation.empty();
    case form::text:
      return name.empty() && number == 0 && !presentation.empty();
    default:
      return false;
  }
}

bool is_standard_field_13(const LogicalFieldRef& head) {
  return head.kind == form::standard && head.number == 13;
}

}  // namespace pelmora77::field

namespace pelmora77::value {

bool reference_identity_is_consistent(const field::LogicalFieldRef& ref) {
  return ref.is_consistent();
}

}  // namespace pelmora77::value

// Constructors and the well-formedness test of field::LogicalFieldRef.
#include "metadata/logical_field_ref.h"

#include <utility>

namespace pelmora77::field {

LogicalFieldRef LogicalFieldRef::standard_field_ref(int32_t number) {
  LogicalFieldRef ref;
  ref.kind = 1;
  ref.standard_field = number;
  return ref;
}

LogicalFieldRef LogicalFieldRef::named_field(std::u16string name) {
  LogicalFieldRef ref;
  ref.kind = 2;
  ref.text = std::move(name);
  return ref;
}

LogicalFieldRef LogicalFieldRef::attribute_field(std::u16string identifier) {
  LogicalFieldRef ref;
  ref.kind = 0;
  ref.attribute = std::move(identifier);
  return ref;
}

}  // namespace pelmora77::field

namespace pelmora77::value {

bool reference_identity_is_consistent(const field::LogicalFieldRef& ref) {
  switch (ref.kind) {
    case 0:
      return !ref.attribute.empty() && ref.standard_field == 0 && ref.text.empty();
    case 1:
      return ref.attribute.empty() && ref.standard_field != 0 && ref.text.empty();
    case 2:
      return ref.attribute.empty() && ref.standard_field == 0 && !ref.text.empty();
    default:
      return false;
  }
}

}  // namespace pelmora77::value

// The provider's description of a field's value type: kind, name, type code, second name and
// the column it is stored in. Relation reads name the fields they ask for with it.
#pragma once

#include <cstdint>
#include <string>

namespace pelmora77::data {

struct FieldTypeDescriptor {
  uint32_t kind = 0;
  std::u16string name;
  uint32_t type_code = 0;
  std::u16string second_name;
  std::u16string column_name;
};

}  // namespace pelmora77::data

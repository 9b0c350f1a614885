// The reference to one field of a catalog, document, journal or accounting row that the model
// records hold: an attribute by metadata id, a standard field by number, or a field known by its
// name only. A plain value; the data provider gives it its meaning when it reads rows.
#pragma once

#include <cstdint>
#include <string>

namespace pelmora77::field {

struct LogicalFieldRef {
  int32_t kind = 2;  // 0 attribute by id, 1 standard field by number, 2 field by name
  std::u16string attribute;
  int32_t standard_field = 0;
  std::u16string text;

  static LogicalFieldRef standard_field_ref(int32_t number);
  static LogicalFieldRef named_field(std::u16string name);
  static LogicalFieldRef attribute_field(std::u16string identifier);
  static LogicalFieldRef move_construct(LogicalFieldRef&& other) { return std::move(other); }

  bool operator==(const LogicalFieldRef&) const = default;
};

}  // namespace pelmora77::field

namespace pelmora77::value {

// True when the reference is well formed for its kind: kind 0 names an attribute and nothing
// else, kind 1 a non-zero standard field and nothing else, kind 2 a non-empty name and nothing
// else. Only reads its argument.
bool reference_identity_is_consistent(const field::LogicalFieldRef& ref);

}  // namespace pelmora77::value

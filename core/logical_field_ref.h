// The reference to one logical field of a catalog, document or journal row: an attribute by
// name, a standard field by number, or a field known by a text only. Exactly the member that
// `form` names is filled.
#pragma once

#include <cstdint>
#include <string>

namespace pelmora77::field {

namespace form {
inline constexpr int32_t attribute = 0;
inline constexpr int32_t standard = 1;
inline constexpr int32_t text = 2;
}  // namespace form

struct LogicalFieldRef {
  int32_t form = form::attribute;
  std::u16string attribute_name;  // form 0
  int32_t standard_field = 0;     // form 1
  std::u16string form_text;       // form 2

  friend bool operator==(const LogicalFieldRef&, const LogicalFieldRef&) = default;

  // True exactly when the member named by `form` is the only one present.
  bool is_consistent() const;
};

// True when the logical field reference at the head of a field entry is standard field 13.
bool is_standard_field_13(const LogicalFieldRef& head);

}  // namespace pelmora77::field

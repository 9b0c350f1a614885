// The reference to one logical field of a catalog, document, journal or accounting row: an
// attribute by its metadata identity, a standard field by number, or a field known only by its
// presentation text. A plain value shared by the model, the values and the data provider;
// exactly the member that `kind` names is filled in a consistent reference.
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
  // A field known by its text is the default: an accounting field binding starts that way.
  int32_t kind = form::text;
  std::u16string name;          // kind 0: the attribute's metadata identity
  int32_t number = 0;           // kind 1: the standard field number
  std::u16string presentation;  // kind 2: the text the reference stands for

  static LogicalFieldRef standard_field(int32_t number);
  static LogicalFieldRef named_field(std::u16string text);
  static LogicalFieldRef attribute_field(std::u16string identifier);
  static LogicalFieldRef move_construct(LogicalFieldRef&& other) { return std::move(other); }

  friend bool operator==(const LogicalFieldRef&, const LogicalFieldRef&) = default;

  // True exactly when the member named by `kind` is the only one present.
  bool is_consistent() const;
};

// True when the logical field reference at the head of a field entry is standard field 13.
bool is_standard_field_13(const LogicalFieldRef& head);

}  // namespace pelmora77::field

namespace pelmora77::value {

// The same test as LogicalFieldRef::is_consistent, under the name the model readers use.
bool reference_identity_is_consistent(const field::LogicalFieldRef& ref);

}  // namespace pelmora77::value

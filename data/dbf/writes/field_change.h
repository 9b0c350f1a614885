// The unit of every write request: one new value for one logical field of a catalog element, a
// document header or a table-part line. Writers resolve the field to a DBF column and encode the
// value; the native members are filled only by the mutation boundaries for the native backend.
// A plain value type, copied and moved member by member.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "core/value/applied/logical_field_ref.h"
#include "core/value/applied/v7_value.h"

namespace pelmora77::data {

struct FieldChange {
  field::LogicalFieldRef field;
  value::V7Value value;
  std::u16string native_name;
  int32_t native_reference_kind = 0;
  std::array<std::u16string, 4> native_reference_texts;

  FieldChange() = default;
  FieldChange(field::LogicalFieldRef target, value::V7Value new_value)
      : field(std::move(target)), value(std::move(new_value)) {}
  // A scalar text value (kind 3): the delete-mark changes are built this way ("true", "false").
  FieldChange(field::LogicalFieldRef target, std::u16string text) : field(std::move(target)) {
    value.kind = value::kind::scalar;
    value.text = std::move(text);
  }

  // True when the change targets standard field `number` and nothing else.
  bool targets_standard_field(int32_t number) const {
    return field.kind == field::form::standard && field.number == number && field.name.empty() &&
           field.presentation.empty();
  }
};

}  // namespace pelmora77::data

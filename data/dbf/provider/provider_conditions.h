// The conditions a read request carries: a filter value (typed, or a plain field text), one simple
// condition, one condition of a list's complex filter and one sort item. Plain value types; the
// reads and the plan key give them their meaning.
#pragma once

#include <cstdint>
#include <string>

#include "core/value/applied/logical_field_ref.h"
#include "core/value/applied/v7_value.h"

namespace pelmora77::data {

// A condition's value: typed, or a plain text in the DBF field text form.
struct FilterValue {
  bool has_typed = false;
  value::V7Value typed;
  std::u16string plain;
};

// One simple condition. A condition without a field (has_field false) is inactive for the list
// reads; the condition readers of the journal test every condition they are handed.
struct FilterCondition {
  field::LogicalFieldRef field;
  int32_t comparison = 0;  // the comparison kinds of list_read_planning.h; 0 equal
  FilterValue value;
  int32_t connector = 0;  // 1: starts a new group joined by OR
  bool has_field = false;
};

// One condition of a list's complex filter; inactive conditions are ignored by the readers but
// still take part in the plan key.
struct AdvancedCondition {
  field::LogicalFieldRef field;
  int32_t operation = 0;
  FilterValue value;
  int32_t second_code = 0;
  bool active = false;
};

struct OrderItem {
  field::LogicalFieldRef field;
  bool has_field = false;
  bool descending = false;
};

}  // namespace pelmora77::data

// Equality and ordering of applied values.
//
// Equality: reference-like values are equal when kinds and references are memberwise equal;
// other values when kinds and scalar texts are equal. Ordering: texts by UTF-16 code unit
// (scalar and string mix), dates by calendar, numbers by value, booleans false < true;
// references, objects and kind-19 values do not order. The presentation fallback orders values
// of different kinds through their plain texts (a number 1.50 as "1.5").
#pragma once

#include <cstdint>
#include <string>

#include "core/value/applied/v7_value.h"

namespace pelmora77::value {

bool v7_values_equal(const V7Value& a, const V7Value& b);

// False when the values are not comparable; `order` is -1, 0 or 1 (0 when false).
bool compare_v7_values(const V7Value& a, const V7Value& b, int32_t& order);

// compare_v7_values, else the order of both comparison texts; false when either has none.
bool compare_v7_values_or_presentation(const V7Value& a, const V7Value& b, int32_t& order);

// The plain text of undefined, empty, text, date (day-first), number (trailing fraction zeros
// dropped) and boolean values; false for every other kind and for unreadable dates and numbers.
bool comparison_text(const V7Value& value, std::u16string& out);

}  // namespace pelmora77::value

// The total order of scalar and reference applied values used by sorting: undefined and empty
// values first, then numbers, texts, dates, accounts and other references; within a class by
// value, references by metadata name and then by their order key.
#pragma once

#include <cstdint>
#include <string>

#include "core/value/applied/v7_value.h"

namespace pelmora77::value {

// True for the kinds 1-6, 8, 10, 12, 13 and 19.
bool is_ordered_kind(const V7Value& value);

// 0 undefined/empty (and unordered kinds), 1 number, 2 text, 3 date, 4 account, 6 reference.
int32_t scalar_order_class(int32_t value_kind);

// The account identity normalised (kind 13), the value name (kind 12), else the storage text.
std::u16string reference_order_key(const V7Value& value);

// False when `order` is absent, a value is of an unordered kind, values of one class do not
// compare, or a reference is not well formed.
bool compare_v7_scalars(const V7Value& a, const V7Value& b, int32_t* order);

}  // namespace pelmora77::value

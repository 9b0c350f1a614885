// The conditions of a list's complex filter as the catalog and journal pages test them against
// one stored value: comparisons (0 equal ... 5 greater or equal), text operators (6 contains,
// 7 does not contain, 8 begins with, 9 is empty, 10 is not empty; case-insensitive) and, for a
// reference condition, the identity of the stored reference. Other operators never match.
// Pure functions; nothing is read or thrown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "data/dbf/provider/provider_conditions.h"

namespace pelmora77::data {

// The text operators of complex filters.
bool match_text_condition(const std::u16string& value, const std::u16string& condition,
                          int32_t operation);

// The condition's value as a text: a reference's "dbf-id:" identity, a typed value's field text,
// else the plain text.
std::u16string complex_condition_text(const FilterValue& value);

// Whether a stored value (its bytes and its decoded text) satisfies the condition. A reference
// condition ("dbf-id:" value) compares identities and answers only equal and not equal; numbers
// compare as numbers when both texts are numbers; anything else compares as trimmed text.
bool matches_complex_condition(std::string_view raw, const std::u16string& text,
                               const AdvancedCondition& condition);

}  // namespace pelmora77::data

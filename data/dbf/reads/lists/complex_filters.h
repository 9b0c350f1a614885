// The conditions of a list's complex filter as the catalog and journal pages test them against
// one stored value: comparisons (0 equal ... 5 greater or equal), text operators (6 contains,
// 7 does not contain, 8 begins with, 9 is empty, 10 is not empty; case-insensitive) and, for a
// reference condition, the identity of the stored reference. Other operators never match.
// Pure functions; nothing is read. Only the generic reference text throws, for a reference it
// cannot store (and so a condition holding one).
#pragma once

#include <cstddef>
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

// The text a filter value is compared with in a column `width` characters wide. Not a reference
// filter: the plain text. A typed, non-empty reference by storage identity: its identity bytes,
// in a 13-character column of any type preceded by the referenced metadata's identifier
// right-aligned in 4 characters; trailing spaces removed, widened byte by byte. Any other value
// of a reference filter: its field text, or "". Throws std::runtime_error "advanced reference
// identity is invalid" for an identity not in the "dbf-id:" form and "advanced generic reference
// type is invalid" for an identifier of no or more than 4 UTF-8 bytes.
void generic_reference_filter_text(std::u16string& out, const FilterValue& value,
                                   bool reference_filter, size_t width);

// Whether a stored value (its bytes and its decoded text) satisfies the condition. A reference
// condition ("dbf-id:" value) compares identities and answers only equal and not equal; numbers
// compare as numbers when both texts are numbers; anything else compares as trimmed text.
bool matches_complex_condition(std::string_view raw, const std::u16string& text,
                               const AdvancedCondition& condition);

}  // namespace pelmora77::data

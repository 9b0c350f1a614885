// The text forms in which account codes, base-36 identifiers and the cells of 1SACCS are compared.
// The resident chart's indexes are keyed by these forms, so every account lookup, the chart's
// list page and the writers that store accounts use these functions and no copies of them.
//
// Promises: pure functions, no state, never throw for bad input (allocation failure aside).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/dbf/dbf_field.h"

namespace pelmora77::account {

// Leading and trailing characters that iswspace accepts removed; an all-white text gives "".
std::u16string trim_whitespace(std::u16string_view text);

// UTF-8 to UTF-16 for code points up to U+FFFF. A bad lead or continuation byte, a sequence cut
// off at the end or a code point beyond U+FFFF makes the whole result "".
std::u16string utf8_to_wide_strict(std::string_view utf8);

// The reader's text of a cell (character fields trimmed and decoded from Windows-1251, numbers,
// logicals and dates as text), as a wide text.
std::u16string field_wide_text(const database::FieldValue& value);

// The code trimmed, split at '.', each segment trimmed, empty segments at the end dropped, joined
// with '.' again: " 60 . 01. " gives "60.01"; "60..1" stays; "" stays "".
std::u16string normalize_account_code(std::u16string_view code);

// Of a normalized code: all-digit segments lose their leading zeros ("01.002" gives "1.2", "00"
// gives "0"); other segments are kept ("A1.01" gives "A1.1").
std::u16string unpadded_account_code(std::u16string_view code);

// The digits of the code with '.' and white space skipped ("60.01" gives "6001"); absent when
// another character occurs ("60.A") or no digit remains.
std::optional<std::u16string> digit_account_code(std::u16string_view code);

// A base-36 identifier (letters in either case, blanks around it) in decimal: "A" gives "10",
// " 1" gives "1", "0A" gives "10"; absent for "", "0", another character or more than 64 bits.
std::optional<std::u16string> canonical_base36_id(std::u16string_view text);

// True exactly for the trimmed texts "1", "TRUE", "true", "Да" and "ДА" ("True" is false).
bool parse_logical_flag(const database::FieldValue& value);

// The words of a text separated by iswspace characters.
std::vector<std::u16string> split_words(std::u16string_view text);

// first, U+001F, second: the composite key of the chart's indexes.
std::u16string join_key(std::u16string_view first, std::u16string_view second);

}  // namespace pelmora77::account

namespace pelmora77::data {

// The digit key the provider's lists compare codes by: account::digit_account_code.
std::optional<std::u16string> account_digit_key(std::u16string_view text);

}  // namespace pelmora77::data

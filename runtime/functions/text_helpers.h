// Small stateless helpers that the built-in text, number, date and format functions share:
// strict UTF-8 decoding and encoding, character boundary tables, the Windows-1251 character of a
// byte, lowering a first letter, the legacy 32-character document position text, two- and
// four-digit padding, the weekday and day of the year of a date, the dotted date, the empty-date
// test of language arguments, timeouts in seconds and the split of a decimal into its integer and
// fraction parts.
//
// Promises: pure functions; malformed input gives false, an empty or absent result, never an
// exception (only allocation failure propagates); outputs are left as they were on failure
// unless a rule below says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/dates/calendar_date.h"
#include "core/value/numbers/decimal.h"
#include "core/value/runtime/runtime_value.h"

namespace pelmora77::text {

// Strict: no overlong forms, no surrogates, nothing above U+10FFFF. The output is cleared first.
bool decode_utf8_code_points(const char* bytes, size_t length, std::vector<uint32_t>& out);
std::string encode_utf8_code_point(uint32_t code_point);
void append_utf8_code_point(std::string& out, uint32_t code_point);
// n + 1 byte offsets for n characters: where each begins, then the byte length.
bool utf8_character_boundaries(const char* bytes, size_t length, std::vector<size_t>& out);
// Strict UTF-8; the empty text is well formed.
bool is_well_formed_utf8(const char* bytes, size_t length);
// 0 for malformed input.
size_t utf8_character_count(const char* bytes, size_t length);
// The character of the byte in Windows-1251; ok false and empty for 0x98.
std::string cp1251_byte_to_utf8(unsigned char byte, bool& ok);
// Lowers only the first letter (A-Z, А-Я, Ё); anything else is returned unchanged.
std::string lower_first_letter(std::string_view text);

}  // namespace pelmora77::text

namespace pelmora77::value {

// 0 Monday ... 6 Sunday.
int day_of_week(const V7Date& date);
// 1..366.
int day_of_year(const V7Date& date);

}  // namespace pelmora77::value

namespace pelmora77::module {

struct DocumentPosition {
  std::u16string date_digits;
  uint64_t position_number = 0;
  std::string object_id;  // six base-36 digits and three more characters
  bool ok = false;
};

DocumentPosition parse_document_position_text(const char16_t* units, size_t length);

std::string format_two_digits(int64_t n);
std::string format_year_digits(int64_t n);
// DD.MM.YYYY with a year of at least four digits.
std::string format_date_dotted(const value::V7Date& date);

bool is_empty_date_argument(const RuntimeValue& value);
bool timeout_seconds_to_milliseconds(const RuntimeValue& value, uint64_t& out);
bool split_decimal_integer_fraction(const value::Decimal& number, uint64_t& integer_part,
                                    std::string& fraction_digits);

}  // namespace pelmora77::module

// Digit-string helpers of the decimal arithmetic, shared by its source file and its tests only:
// strings of ASCII digits without a sign or a point, bounded like every decimal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/value/numbers/decimal.h"

namespace pelmora77::value {

// Magnitude order of two digit strings without leading zeros: -1, 0 or 1.
int compare_digit_strings(const char* a, std::size_t a_length, const char* b, std::size_t b_length);
// The digits of value brought to target_scale by appending zeros (leading zeros removed), in out;
// out views either value.digits or scratch. False below the value's scale or beyond the bound.
bool decimal_digits_at_scale(const Decimal& value, uint32_t target_scale, std::string& scratch,
                             std::string_view& out);
// a - b for digit strings with a >= b; leading zeros of the result removed ("0" when nothing
// else remains).
std::string subtract_digit_strings(const char* a, std::size_t a_length, const char* b,
                                   std::size_t b_length);
// Adds one; false (digits untouched) when the carry would make the string longer than the bound.
bool increment_digit_string(std::string& digits);

}  // namespace pelmora77::value

// Digit-string helpers of the decimal arithmetic and the two forms a decimal is held in, shared
// by its source file and its tests only: strings of ASCII digits without a sign or a point,
// bounded like every decimal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/value/numbers/decimal.h"

namespace pelmora77::value {

// The form of a decimal: its digit text held as an unsigned 64-bit integer (the canonical text of
// that integer: no leading zeros, "0" for zero) or as the text itself. An operation takes its
// integer path only when every operand is held as an integer, so a copy held as text always runs
// the digit-string path; the two must give the same bytes.
struct DecimalForm {
  static bool held_as_integer(const Decimal& value) { return !value.text_form_; }
  static uint64_t magnitude(const Decimal& value) { return value.magnitude_; }
  // The text of a value held as text.
  static const std::string& text(const Decimal& value) { return value.text_; }
  static void set_integer(Decimal& value, uint64_t magnitude) {
    value.magnitude_ = magnitude;
    if (!value.text_form_) return;
    value.text_form_ = false;
    value.text_.clear();
  }
  // Switches value to the text form and hands out its text for the caller to fill.
  static std::string& start_text(Decimal& value) {
    value.text_form_ = true;
    return value.text_;
  }
  // Moves a value held as text to the integer form when its text is the canonical text of an
  // unsigned 64-bit integer; any other text stays as it is.
  static void settle(Decimal& value);
  // The same value, sign and scale with its digits held as text.
  static Decimal as_text(const Decimal& value);
};

// Magnitude order of two digit strings without leading zeros: -1, 0 or 1.
int compare_digit_strings(const char* a, std::size_t a_length, const char* b, std::size_t b_length);
// The digits of value brought to target_scale by appending zeros (leading zeros removed), in out;
// out views either the value's own text or scratch. False below the value's scale or beyond the
// bound.
bool decimal_digits_at_scale(const Decimal& value, uint32_t target_scale, std::string& scratch,
                             std::string_view& out);
// a - b for digit strings with a >= b; leading zeros of the result removed ("0" when nothing
// else remains).
std::string subtract_digit_strings(const char* a, std::size_t a_length, const char* b,
                                   std::size_t b_length);
// Adds one; false (digits untouched) when the carry would make the string longer than the bound.
bool increment_digit_string(std::string& digits);

}  // namespace pelmora77::value

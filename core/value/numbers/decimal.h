// Exact decimal numbers of the built-in language: a sign, a digit string and a scale (the count
// of fraction digits), bounded to 4096 digits and a scale of 4096. Parsing, text, normalisation,
// comparison, the four arithmetic operations, the remainder and rounding with two tie rules.
//
// Promises: every operation is a pure function that reports failure through its result (false,
// a DecimalStatus, an empty text or null), leaves its output untouched on failure and never
// produces a digit string or scale beyond the bound. Only allocation failure can throw. Outputs may
// be the same object as an input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pelmora77::value {

inline constexpr std::size_t kMaxDecimalDigits = 4096;
inline constexpr uint32_t kMaxDecimalScale = 4096;

// Outcome of decimal_divide and decimal_remainder. The language reports division_by_zero as
// division by zero and failed (an invalid operand, the digit bound, the precision limit) as
// arithmetic overflow. The numbers are the ones the language's run time has always used.
enum class DecimalStatus : int { ok = 0, division_by_zero = 1, failed = 2 };

// Tie rules of rounding: half_up rounds an exact half away from zero, half_down toward zero.
// Anything else a caller casts in rounds like half_down.
enum class RoundingMode : int { half_down = 0, half_up = 1 };

// Value = digits x 10^-scale. digits may be shorter than scale (0.05 is "5" with scale 2).
//
// The digit text is kept behind accessors because a value whose text is a plain unsigned 64-bit
// integer (no leading zeros, "0" for zero) is held as that integer and its text is only written
// when asked for: the amounts of business arithmetic are added, compared and multiplied without
// ever being turned into text. Any other text (leading zeros, a non-digit, empty, a value above
// 2^64 - 1) is kept as it was set. digits() always gives back exactly the text that was set or
// computed, in either form.
class Decimal {
 public:
  Decimal() = default;
  Decimal(bool negative, std::string digits, uint32_t scale);

  // A copy, built on demand for a value held as an integer: bind it to a string, not to a view.
  std::string digits() const;
  void set_digits(std::string digits);

  bool negative = false;
  uint32_t scale = 0;

 private:
  friend struct DecimalForm;

  // Meaningful only while text_form_ is false; then text_ is empty.
  uint64_t magnitude_ = 0;
  bool text_form_ = false;
  std::string text_;
};

// Sign, one or more digits, optionally "." and one or more digits; nothing else, no trimming.
// The result is normalised.
bool parse_decimal(const char* bytes, std::size_t length, Decimal& out);
// Shows exactly `scale` fraction digits; a zero has no sign; empty for an invalid decimal.
std::string format_decimal(const Decimal& value);

// Checks the invariants and removes leading zeros; a zero loses its sign; with strip_trailing
// trailing fraction zeros go too and a zero gets scale 0.
bool validate_decimal(const Decimal& in, Decimal& out, bool strip_trailing);
bool validate_decimal_strict(const Decimal& in, Decimal& out);
// Normalises value in place and moves it into target.
bool normalize_decimal_in_place(Decimal& value, Decimal& target);
// The input itself when already normalised, else scratch filled with its normalised form; null
// when invalid.
const Decimal* normalize_decimal(const Decimal& value, Decimal& scratch);

bool decimal_is_zero(const Decimal& value);

// -1, 0 or 1; 0 when either operand is invalid.
int decimal_compare(const Decimal& a, const Decimal& b);

bool decimal_add(const Decimal& a, const Decimal& b, Decimal& out);
bool decimal_subtract(const Decimal& a, const Decimal& b, Decimal& out);
bool decimal_multiply(const Decimal& a, const Decimal& b, Decimal& out);
// Truncating division to a precision that grows with the operands (1 / 3 gives 27 digits).
DecimalStatus decimal_divide(const Decimal& a, const Decimal& b, Decimal& out);
// a / b for two whole numbers, written as format_decimal writes decimal_divide's quotient; empty
// when b is zero or its magnitude reaches 10^18 (decimal_divide then gives the quotient).
std::string divide_whole_numbers(int64_t a, int64_t b);
// The remainder has the sign of the dividend.
DecimalStatus decimal_remainder(const Decimal& a, const Decimal& b, Decimal& out);

// Whether dropping these digits (most significant first) rounds the kept magnitude up.
bool decimal_rounds_up(const char* dropped, std::size_t count, RoundingMode mode);
// Rounds to target_scale fraction digits (a negative scale rounds to a multiple of 10^-scale);
// a larger scale pads with zeros. False above 4096 or when the result would cross the bound.
bool decimal_round(const Decimal& value, int64_t target_scale, RoundingMode mode, Decimal& out);
bool decimal_round_half_up(const Decimal& value, int64_t target_scale, Decimal& out);

}  // namespace pelmora77::value

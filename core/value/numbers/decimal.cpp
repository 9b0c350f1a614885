// Decimal arithmetic on digit strings, with an integer path for values whose digits are held as
// an unsigned 64-bit integer. Every intermediate string is checked against the 4096-digit bound
// before it is built, results are assembled in locals and moved into the output only on success,
// so a failed operation never touches its output and aliasing is harmless. The integer path
// answers only where the digit-string path would succeed, and gives the same bytes; anything it
// cannot hold (an overflow, a scale step beyond 10^19) goes the digit-string way.
#include "core/value/numbers/decimal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "core/value/numbers/decimal_internal.h"
#include "core/value/numbers/long_division.h"

namespace pelmora77::value {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The powers of ten an unsigned 64-bit integer holds: 10^0 .. 10^19.
constexpr std::size_t kIntegerPowers = 20;

constexpr std::array<uint64_t, kIntegerPowers> kPowersOfTen = [] {
  std::array<uint64_t, kIntegerPowers> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}();

// Room for the text of any unsigned 64-bit integer.
constexpr std::size_t kIntegerTextSize = 20;

// The canonical text of magnitude, written at the end of buffer; returns the view of it.
std::string_view write_magnitude(uint64_t magnitude, char (&buffer)[kIntegerTextSize]) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char* const end = buffer + kIntegerTextSize;
  char* begin = end;
  while (magnitude >= 100) {
    const std::size_t pair = static_cast<std::size_t>(magnitude % 100) * 2;
    magnitude /= 100;
    *--begin = kPairs[pair + 1];
    *--begin = kPairs[pair];
  }
  if (magnitude >= 10) {
    const std::size_t pair = static_cast<std::size_t>(magnitude) * 2;
    *--begin = kPairs[pair + 1];
    *--begin = kPairs[pair];
  } else {
    *--begin = static_cast<char>('0' + magnitude);
  }
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

// The digit text of a value in either form, without copying a text that is already there. Lives
// on the stack of the operation that reads it; the view is valid while the value is unchanged.
class DigitText {
 public:
  explicit DigitText(const Decimal& value)
      : view_(DecimalForm::held_as_integer(value)
                  ? write_magnitude(DecimalForm::magnitude(value), buffer_)
                  : std::string_view(DecimalForm::text(value))) {}
  DigitText(const DigitText&) = delete;
  DigitText& operator=(const DigitText&) = delete;

  std::string_view view() const { return view_; }

 private:
  char buffer_[kIntegerTextSize];
  std::string_view view_;
};

// The value of a canonical integer text (no leading zeros unless it is "0"); nothing for any
// other text or one above the 64-bit range.
std::optional<uint64_t> canonical_integer(std::string_view text) {
  if (text.empty() || text.size() > kIntegerTextSize) return std::nullopt;
  if (text.size() > 1 && text.front() == '0') return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    const unsigned digit = static_cast<unsigned char>(c - '0');
    if (digit > 9) return std::nullopt;
    if (__builtin_mul_overflow(value, uint64_t{10}, &value) ||
        __builtin_add_overflow(value, uint64_t{digit}, &value)) {
      return std::nullopt;
    }
  }
  return value;
}

std::size_t integer_digit_count(uint64_t magnitude) {
  std::size_t count = 1;
  while (count < kIntegerPowers && magnitude >= kPowersOfTen[count]) ++count;
  return count;
}

std::size_t digit_count(const Decimal& value) {
  return DecimalForm::held_as_integer(value) ? integer_digit_count(DecimalForm::magnitude(value))
                                             : DecimalForm::text(value).size();
}

bool is_zero_text(std::string_view digits) {
  return digits.find_first_not_of('0') == std::string_view::npos;
}

bool has_valid_invariants(const Decimal& value) {
  if (value.scale > kMaxDecimalScale) return false;
  if (DecimalForm::held_as_integer(value)) return true;
  const std::string& digits = DecimalForm::text(value);
  if (digits.empty() || digits.size() > kMaxDecimalDigits) return false;
  // A plain loop: every operation checks its operands, so this runs on every call.
  for (const char c : digits) {
    if (static_cast<unsigned char>(c - '0') > 9) return false;
  }
  return true;
}

void strip_leading_zeros(std::string& digits) {
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) {
    digits.assign(1, '0');
    return;
  }
  if (first > 0) digits.erase(0, first);
}

// A magnitude times 10^-scale with its trailing fraction zeros dropped; zero gets scale 0.
void strip_integer_zeros(uint64_t& magnitude, uint32_t& scale) {
  if (magnitude == 0) {
    scale = 0;
    return;
  }
  while (scale > 0 && magnitude % 10 == 0) {
    magnitude /= 10;
    --scale;
  }
}

// Stores a normalised result held as an integer; a zero has no sign and scale 0. Inlined, like
// add_integers, into the sum: a call more or less is a fifth of the time of a 10-digit sum.
[[gnu::always_inline]] inline void set_integer_result(bool negative, uint64_t magnitude,
                                                      uint32_t scale, Decimal& out) {
  strip_integer_zeros(magnitude, scale);
  out.negative = negative && magnitude != 0;
  out.scale = scale;
  DecimalForm::set_integer(out, magnitude);
}

// magnitude x 10^steps; false when that leaves 64 bits.
bool scale_up(uint64_t& magnitude, uint32_t steps) {
  if (magnitude == 0 || steps == 0) return true;
  if (steps >= kIntegerPowers) return false;
  return !__builtin_mul_overflow(magnitude, kPowersOfTen[steps], &magnitude);
}

// The normalisation of validate_decimal, done on a value the caller owns.
bool normalise_owned(Decimal& value, bool strip_trailing) {
  if (!has_valid_invariants(value)) return false;
  if (DecimalForm::held_as_integer(value)) {
    uint64_t magnitude = DecimalForm::magnitude(value);
    if (magnitude == 0) {
      value.negative = false;
      if (strip_trailing) value.scale = 0;
      return true;
    }
    if (strip_trailing) strip_integer_zeros(magnitude, value.scale);
    DecimalForm::set_integer(value, magnitude);
    return true;
  }
  std::string& digits = DecimalForm::start_text(value);
  strip_leading_zeros(digits);
  if (digits == "0") {
    value.negative = false;
    if (strip_trailing) value.scale = 0;
  } else if (strip_trailing) {
    while (digits.size() > 1 && value.scale > 0 && digits.back() == '0') {
      digits.pop_back();
      --value.scale;
    }
  }
  DecimalForm::settle(value);
  return true;
}

bool is_normalised(const Decimal& value) {
  if (DecimalForm::held_as_integer(value)) {
    const uint64_t magnitude = DecimalForm::magnitude(value);
    if (magnitude == 0) return !value.negative && value.scale == 0;
    return value.scale == 0 || magnitude % 10 != 0;
  }
  const std::string& digits = DecimalForm::text(value);
  if (digits.empty()) return false;
  if (digits == "0") return !value.negative && value.scale == 0;
  return digits.front() != '0' && (value.scale == 0 || digits.back() != '0');
}

int compare_views(std::string_view a, std::string_view b) {
  return compare_digit_strings(a.data(), a.size(), b.data(), b.size());
}

// a -= b for digit strings with a >= b; leading zeros of the result removed.
void subtract_in_place(std::string& a, std::string_view b) {
  int borrow = 0;
  std::size_t ai = a.size();
  std::size_t bi = b.size();
  while (ai > 0) {
    --ai;
    int digit = a[ai] - '0' - borrow;
    if (bi > 0) digit -= b[--bi] - '0';
    borrow = digit < 0 ? 1 : 0;
    a[ai] = static_cast<char>('0' + digit + borrow * 10);
    if (bi == 0 && borrow == 0) break;
  }
  strip_leading_zeros(a);
}

// Adds b into sum right-aligned (sum at least as long as b); returns the carry out of the
// first digit.
int add_into(std::string& sum, std::string_view b) {
  int carry = 0;
  std::size_t si = sum.size();
  std::size_t bi = b.size();
  while (si > 0 && (bi > 0 || carry != 0)) {
    --si;
    int digit = sum[si] - '0' + carry;
    if (bi > 0) digit += b[--bi] - '0';
    carry = digit >= 10 ? 1 : 0;
    sum[si] = static_cast<char>('0' + digit - carry * 10);
  }
  return carry;
}

// Magnitudes of equal scale added right-aligned; false when the carry crosses the bound.
bool add_magnitudes(std::string_view a, std::string_view b, std::string& sum) {
  if (a.size() < b.size()) std::swap(a, b);
  sum.assign(a);
  if (add_into(sum, b) == 0) return true;
  if (sum.size() >= kMaxDecimalDigits) return false;
  sum.insert(sum.begin(), '1');
  return true;
}

bool finish(Decimal& result, Decimal& out) { return normalize_decimal_in_place(result, out); }

// a + b (a - b when subtracting) on operands held as integers; false when an operand is
// held as text or is invalid, or when aligning or adding leaves 64 bits. The operands need not
// be normalised: the aligned sum is exact for any representation of the same values, and the
// digit-string path, which aligns the normalised (shorter) forms, succeeds wherever this does.
template <bool kSubtract>
[[gnu::always_inline]] inline bool add_integers(const Decimal& a, const Decimal& b, Decimal& out) {
  if (!DecimalForm::held_as_integer(a) || !DecimalForm::held_as_integer(b)) return false;
  const uint32_t scale = std::max(a.scale, b.scale);
  if (scale > kMaxDecimalScale) return false;
  uint64_t ma = DecimalForm::magnitude(a);
  uint64_t mb = DecimalForm::magnitude(b);
  if (a.scale != b.scale && (!scale_up(ma, scale - a.scale) || !scale_up(mb, scale - b.scale))) {
    return false;
  }
  // A zero's sign never matters to a sum.
  const bool b_negative = b.negative != kSubtract;
  bool negative = a.negative;
  uint64_t magnitude = 0;
  if (a.negative == b_negative) {
    if (__builtin_add_overflow(ma, mb, &magnitude)) return false;
  } else if (ma >= mb) {
    magnitude = ma - mb;
  } else {
    magnitude = mb - ma;
    negative = b_negative;
  }
  set_integer_result(negative, magnitude, scale, out);
  return true;
}

// Sum of a and b on digit strings, with b's sign flipped when asked (subtraction). Kept out of
// line so that the integer path before it does not pay for this path's stack frame.
[[gnu::noinline]] bool add_digit_strings(const Decimal& a, const Decimal& b, bool flip_b,
                                         Decimal& out) {
  Decimal scratch_a;
  Decimal scratch_b;
  const Decimal* x = normalize_decimal(a, scratch_a);
  const Decimal* y = normalize_decimal(b, scratch_b);
  if (x == nullptr || y == nullptr) return false;
  const bool y_negative = (flip_b && !decimal_is_zero(*y)) ? !y->negative : y->negative;

  const uint32_t scale = std::max(x->scale, y->scale);
  std::string aligned_a;
  std::string aligned_b;
  std::string_view da;
  std::string_view db;
  if (!decimal_digits_at_scale(*x, scale, aligned_a, da) ||
      !decimal_digits_at_scale(*y, scale, aligned_b, db)) {
    return false;
  }

  Decimal result;
  result.scale = scale;
  std::string& digits = DecimalForm::start_text(result);
  if (x->negative == y_negative) {
    if (!add_magnitudes(da, db, digits)) return false;
    result.negative = x->negative;
    return finish(result, out);
  }
  const int order = compare_views(da, db);
  if (order == 0) {
    out = Decimal{};
    return true;
  }
  const std::string_view larger = order > 0 ? da : db;
  const std::string_view smaller = order > 0 ? db : da;
  digits.assign(larger);
  subtract_in_place(digits, smaller);
  result.negative = order > 0 ? x->negative : y_negative;
  return finish(result, out);
}

// Length of a quotient without its leading zeros ("0" counts as one digit).
std::size_t significant_length(const std::string& quotient) {
  const std::size_t first = quotient.find_first_not_of('0');
  return first == std::string::npos ? 1 : quotient.size() - first;
}

int64_t ceil_ninths(int64_t n) { return (n + 8) / 9; }

// Count of nine-digit groups of fraction digits a non-terminating quotient gets, from the
// operands' scales and digit counts; false when the operands exceed the precision the count
// is defined for.
bool fraction_groups(const Decimal& a, const Decimal& b, int64_t& groups) {
  const int64_t sa = a.scale;
  const int64_t da = static_cast<int64_t>(digit_count(a));
  const int64_t sb = b.scale;
  const int64_t db = static_cast<int64_t>(digit_count(b));
  const int64_t fa = ceil_ninths(sa);
  const int64_t w = fa + ceil_ninths(std::max<int64_t>(da - sa, 0));
  const int64_t fb = ceil_ninths(sb);
  const int64_t s = fb + ceil_ninths(std::max<int64_t>(db - sb, 0));
  const int64_t pb = 9 * fb - sb;
  if (pb > static_cast<int64_t>(kMaxDecimalDigits) - db) return false;
  const int64_t u = ceil_ninths(db + pb);
  if (u > s) return false;
  const int64_t x = w > s ? w - s : 0;
  if (x > 452) return false;
  const int64_t v = fa + u - fb - w + std::max(x + 3, w);
  if (v < 0 || v > 455) return false;
  groups = v;
  return true;
}

// Validation, zero divisor and zero dividend, shared by division and remainder. Returns nothing
// when the operation should go on with the normalised operands in x and y.
std::optional<DecimalStatus> check_division_operands(const Decimal& a, const Decimal& b,
                                                     Decimal& scratch_a, Decimal& scratch_b,
                                                     const Decimal*& x, const Decimal*& y,
                                                     Decimal& out) {
  x = normalize_decimal(a, scratch_a);
  y = normalize_decimal(b, scratch_b);
  if (x == nullptr || y == nullptr) return DecimalStatus::failed;
  if (decimal_is_zero(*y)) return DecimalStatus::division_by_zero;
  if (decimal_is_zero(*x)) {
    out = Decimal{};
    return DecimalStatus::ok;
  }
  return std::nullopt;
}

// Rounds digits scaled by `scale` down to `drop` fewer trailing digits (drop > 0); the kept
// part is "0" when nothing is left. False when rounding up crosses the bound.
bool round_off_digits(std::string_view digits, std::size_t drop, RoundingMode mode,
                      std::string& kept) {
  const std::size_t length = digits.size();
  std::string_view dropped;
  if (length <= drop) {
    kept.assign(1, '0');
    // A shorter digit string would have a leading zero as its first dropped digit.
    if (length == drop) dropped = digits;
  } else {
    kept.assign(digits.substr(0, length - drop));
    dropped = digits.substr(length - drop);
  }
  if (!decimal_rounds_up(dropped.data(), dropped.size(), mode)) return true;
  return increment_digit_string(kept);
}

}  // namespace

Decimal::Decimal(bool negative, std::string digits, uint32_t scale)
    : negative(negative), scale(scale) {
  set_digits(std::move(digits));
}

std::string Decimal::digits() const {
  if (text_form_) return text_;
  char buffer[kIntegerTextSize];
  return std::string(write_magnitude(magnitude_, buffer));
}

void Decimal::set_digits(std::string digits) {
  text_ = std::move(digits);
  text_form_ = true;
  DecimalForm::settle(*this);
}

void DecimalForm::settle(Decimal& value) {
  if (!value.text_form_) return;
  if (const auto magnitude = canonical_integer(value.text_)) set_integer(value, *magnitude);
}

Decimal DecimalForm::as_text(const Decimal& value) {
  Decimal copy = value;
  if (!copy.text_form_) {
    copy.text_ = value.digits();
    copy.text_form_ = true;
  }
  return copy;
}

bool parse_decimal(const char* bytes, std::size_t length, Decimal& out) {
  std::size_t i = 0;
  bool negative = false;
  if (length > 0 && (bytes[0] == '+' || bytes[0] == '-')) {
    negative = bytes[0] == '-';
    i = 1;
  }
  const std::size_t integer_start = i;
  while (i < length && is_digit(bytes[i])) ++i;
  if (i == integer_start) return false;
  const std::size_t integer_end = i;
  std::size_t fraction_start = i;
  if (i < length && bytes[i] == '.') {
    fraction_start = ++i;
    while (i < length && is_digit(bytes[i])) ++i;
    if (i == fraction_start) return false;
  }
  if (i != length) return false;
  const std::size_t fraction_digits = i - fraction_start;
  const std::size_t digit_count = (integer_end - integer_start) + fraction_digits;
  if (digit_count > kMaxDecimalDigits) return false;

  Decimal value;
  value.negative = negative;
  value.scale = static_cast<uint32_t>(fraction_digits);
  // Up to 19 digits always fit 64 bits; leading zeros add nothing to the integer.
  if (digit_count < kIntegerPowers) {
    uint64_t magnitude = 0;
    for (std::size_t k = integer_start; k < integer_end; ++k) {
      magnitude = magnitude * 10 + static_cast<uint64_t>(bytes[k] - '0');
    }
    for (std::size_t k = fraction_start; k < i; ++k) {
      magnitude = magnitude * 10 + static_cast<uint64_t>(bytes[k] - '0');
    }
    DecimalForm::set_integer(value, magnitude);
    return normalize_decimal_in_place(value, out);
  }
  std::string& digits = DecimalForm::start_text(value);
  digits.reserve(digit_count);
  digits.assign(bytes + integer_start, integer_end - integer_start);
  digits.append(bytes + fraction_start, fraction_digits);
  return normalize_decimal_in_place(value, out);
}

std::string format_decimal(const Decimal& value) {
  if (!has_valid_invariants(value)) return {};
  const DigitText text_of_digits(value);
  const std::string_view digits = text_of_digits.view();
  const std::size_t first = digits.find_first_not_of('0');
  const std::string_view significant =
      first == std::string::npos ? std::string_view("0") : digits.substr(first);
  const std::size_t count = significant.size();
  const std::size_t scale = value.scale;

  std::string text;
  text.reserve(count + scale + 3);
  if (value.negative && first != std::string::npos) text.push_back('-');
  if (scale == 0) {
    text.append(significant);
  } else if (scale < count) {
    text.append(significant.substr(0, count - scale));
    text.push_back('.');
    text.append(significant.substr(count - scale));
  } else {
    text.append("0.");
    text.append(scale - count, '0');
    text.append(significant);
  }
  return text;
}

bool validate_decimal(const Decimal& in, Decimal& out, bool strip_trailing) {
  if (!has_valid_invariants(in)) return false;
  Decimal copy = in;
  normalise_owned(copy, strip_trailing);
  out = std::move(copy);
  return true;
}

bool validate_decimal_strict(const Decimal& in, Decimal& out) {
  return validate_decimal(in, out, true);
}

bool normalize_decimal_in_place(Decimal& value, Decimal& target) {
  if (!normalise_owned(value, true)) return false;
  if (&value != &target) target = std::move(value);
  return true;
}

const Decimal* normalize_decimal(const Decimal& value, Decimal& scratch) {
  if (is_normalised(value)) return has_valid_invariants(value) ? &value : nullptr;
  return validate_decimal(value, scratch, true) ? &scratch : nullptr;
}

bool decimal_is_zero(const Decimal& value) {
  if (DecimalForm::held_as_integer(value)) return DecimalForm::magnitude(value) == 0;
  return is_zero_text(DecimalForm::text(value));
}

int compare_digit_strings(const char* a, std::size_t a_length, const char* b,
                          std::size_t b_length) {
  if (a_length != b_length) return a_length < b_length ? -1 : 1;
  const int order = a_length == 0 ? 0 : std::memcmp(a, b, a_length);
  if (order < 0) return -1;
  return order > 0 ? 1 : 0;
}

bool decimal_digits_at_scale(const Decimal& value, uint32_t target_scale, std::string& scratch,
                             std::string_view& out) {
  if (target_scale < value.scale) return false;
  const DigitText text_of_digits(value);
  const std::string_view digits = text_of_digits.view();
  const bool held_as_text = !DecimalForm::held_as_integer(value);
  // Zero needs no padding, so it aligns to any scale without crossing the bound.
  if (target_scale == value.scale || digits == "0") {
    if (held_as_text) {
      out = DecimalForm::text(value);
    } else {
      scratch.assign(digits);
      out = scratch;
    }
    return true;
  }
  const uint64_t added = target_scale - value.scale;
  if (digits.size() + added > kMaxDecimalDigits) return false;
  scratch.reserve(digits.size() + static_cast<std::size_t>(added));
  scratch.assign(digits);
  scratch.append(static_cast<std::size_t>(added), '0');
  strip_leading_zeros(scratch);
  out = scratch;
  return true;
}

std::string subtract_digit_strings(const char* a, std::size_t a_length, const char* b,
                                   std::size_t b_length) {
  std::string result(a, a_length);
  if (result.empty()) return "0";
  subtract_in_place(result, std::string_view(b, b_length));
  return result;
}

bool increment_digit_string(std::string& digits) {
  const std::size_t last = digits.find_last_not_of('9');
  if (last == std::string::npos) {
    if (digits.size() >= kMaxDecimalDigits) return false;
    const std::size_t length = digits.size();
    digits.assign(1, '1');
    digits.append(length, '0');
    return true;
  }
  ++digits[last];
  std::fill(digits.begin() + static_cast<std::ptrdiff_t>(last) + 1, digits.end(), '0');
  return true;
}

namespace {

// Order of two values held as integers, or nothing when either is held as text or invalid. Exact
// like the digit-string order: a magnitude that leaves 64 bits when aligned is the larger one.
std::optional<int> compare_integers(const Decimal& a, const Decimal& b) {
  if (!DecimalForm::held_as_integer(a) || !DecimalForm::held_as_integer(b)) return std::nullopt;
  if (a.scale > kMaxDecimalScale || b.scale > kMaxDecimalScale) return std::nullopt;
  uint64_t ma = DecimalForm::magnitude(a);
  uint64_t mb = DecimalForm::magnitude(b);
  if (ma == 0 && mb == 0) return 0;
  if (ma == 0) return b.negative ? 1 : -1;
  if (mb == 0) return a.negative ? -1 : 1;
  if (a.negative != b.negative) return a.negative ? -1 : 1;
  const int sign = a.negative ? -1 : 1;
  if (a.scale < b.scale && !scale_up(ma, b.scale - a.scale)) return sign;
  if (b.scale < a.scale && !scale_up(mb, a.scale - b.scale)) return -sign;
  if (ma == mb) return 0;
  return ma < mb ? -sign : sign;
}

[[gnu::noinline]] int compare_digit_texts(const Decimal& a, const Decimal& b) {
  Decimal scratch_a;
  Decimal scratch_b;
  const Decimal* x = normalize_decimal(a, scratch_a);
  const Decimal* y = normalize_decimal(b, scratch_b);
  if (x == nullptr || y == nullptr) return 0;
  const DigitText x_text(*x);
  const DigitText y_text(*y);
  const std::string_view xd = x_text.view();
  const std::string_view yd = y_text.view();
  const bool x_zero = xd == "0";
  const bool y_zero = yd == "0";
  if (x_zero && y_zero) return 0;
  if (x_zero) return y->negative ? 1 : -1;
  if (y_zero) return x->negative ? -1 : 1;
  if (x->negative != y->negative) return x->negative ? -1 : 1;

  // Compared digit by digit from the leading digit's position instead of padding both to one
  // scale: padding can cross the digit bound (1 against 0.000...1 with scale 4096), and two
  // different numbers must never compare equal.
  const int sign = x->negative ? -1 : 1;
  const int64_t x_position = static_cast<int64_t>(xd.size()) - x->scale;
  const int64_t y_position = static_cast<int64_t>(yd.size()) - y->scale;
  if (x_position != y_position) return x_position < y_position ? -sign : sign;
  const std::size_t common = std::min(xd.size(), yd.size());
  const int order = std::memcmp(xd.data(), yd.data(), common);
  if (order != 0) return order < 0 ? -sign : sign;
  const auto has_more = [common](std::string_view digits) {
    return digits.find_first_not_of('0', common) != std::string_view::npos;
  };
  if (has_more(xd)) return sign;
  if (has_more(yd)) return -sign;
  return 0;
}

// a x b on operands held as integers; false when an operand is held as text or is invalid, or
// when the product leaves 64 bits. The operands are normalised first because the scale bound is
// checked on the sum of the normalised scales, as the digit-string path checks it.
bool multiply_integers(const Decimal& a, const Decimal& b, Decimal& out) {
  if (!DecimalForm::held_as_integer(a) || !DecimalForm::held_as_integer(b)) return false;
  if (a.scale > kMaxDecimalScale || b.scale > kMaxDecimalScale) return false;
  uint64_t ma = DecimalForm::magnitude(a);
  uint64_t mb = DecimalForm::magnitude(b);
  uint32_t sa = a.scale;
  uint32_t sb = b.scale;
  strip_integer_zeros(ma, sa);
  strip_integer_zeros(mb, sb);
  if (sa + sb > kMaxDecimalScale) return false;
  uint64_t product = 0;
  if (__builtin_mul_overflow(ma, mb, &product)) return false;
  set_integer_result(a.negative != b.negative, product, sa + sb, out);
  return true;
}

[[gnu::noinline]] bool multiply_digit_strings(const Decimal& a, const Decimal& b, Decimal& out) {
  Decimal scratch_a;
  Decimal scratch_b;
  const Decimal* x = normalize_decimal(a, scratch_a);
  const Decimal* y = normalize_decimal(b, scratch_b);
  if (x == nullptr || y == nullptr) return false;
  const DigitText x_text(*x);
  const DigitText y_text(*y);
  const std::string_view xd = x_text.view();
  const std::string_view yd = y_text.view();
  const std::size_t m = xd.size();
  const std::size_t n = yd.size();
  if (m + n > kMaxDecimalDigits) return false;

  // Column sums stay below 81 x 4096 plus carries, far inside 32 bits.
  std::array<uint32_t, 64> small_columns{};
  std::vector<uint32_t> large_columns;
  uint32_t* columns = small_columns.data();
  if (m + n > small_columns.size()) {
    large_columns.assign(m + n, 0);
    columns = large_columns.data();
  }
  for (std::size_t i = 0; i < m; ++i) {
    const uint32_t dx = static_cast<uint32_t>(xd[i] - '0');
    if (dx == 0) continue;
    uint32_t* row = columns + i + 1;
    for (std::size_t j = 0; j < n; ++j) row[j] += dx * static_cast<uint32_t>(yd[j] - '0');
  }
  Decimal result;
  std::string& digits = DecimalForm::start_text(result);
  digits.resize(m + n);
  uint32_t carry = 0;
  for (std::size_t k = m + n; k > 0; --k) {
    const uint32_t column = columns[k - 1] + carry;
    digits[k - 1] = static_cast<char>('0' + column % 10);
    carry = column / 10;
  }
  result.negative = x->negative != y->negative;
  result.scale = x->scale + y->scale;  // at most 8192; above 4096 fails validation
  return finish(result, out);
}

}  // namespace

int decimal_compare(const Decimal& a, const Decimal& b) {
  if (const auto order = compare_integers(a, b)) return *order;
  return compare_digit_texts(a, b);
}

bool decimal_add(const Decimal& a, const Decimal& b, Decimal& out) {
  if (add_integers<false>(a, b, out)) return true;
  return add_digit_strings(a, b, false, out);
}

bool decimal_subtract(const Decimal& a, const Decimal& b, Decimal& out) {
  if (add_integers<true>(a, b, out)) return true;
  return add_digit_strings(a, b, true, out);
}

bool decimal_multiply(const Decimal& a, const Decimal& b, Decimal& out) {
  if (multiply_integers(a, b, out)) return true;
  return multiply_digit_strings(a, b, out);
}

namespace {

// Both operands of a division as digit strings at their common scale.
struct AlignedOperands {
  uint32_t scale = 0;
  std::string storage_a;
  std::string storage_b;
  std::string_view dividend;
  std::string_view divisor;
};

bool align_division_operands(const Decimal& x, const Decimal& y, AlignedOperands& out) {
  out.scale = std::max(x.scale, y.scale);
  return decimal_digits_at_scale(x, out.scale, out.storage_a, out.dividend) &&
         decimal_digits_at_scale(y, out.scale, out.storage_b, out.divisor);
}

}  // namespace

// A divisor of up to 18 digits keeps the remainder in 64 bits (remainder x 10 + 9 stays below
// 10^19), so the common case divides once instead of subtracting up to nine times; both give the
// same digit and remainder.
void long_division_step(LongDivisionState& state, char digit) {
  std::string& remainder = state.remainder;
  if (remainder == "0") {
    remainder.assign(1, digit);
  } else {
    remainder.push_back(digit);
  }
  strip_leading_zeros(remainder);
  const std::string& divisor = state.divisor;
  if (divisor.size() <= 18) {
    uint64_t value = 0;
    for (const char c : remainder) value = value * 10 + static_cast<uint64_t>(c - '0');
    uint64_t divisor_value = 0;
    for (const char c : divisor)
      divisor_value = divisor_value * 10 + static_cast<uint64_t>(c - '0');
    const uint64_t count = value / divisor_value;
    remainder = std::to_string(value - count * divisor_value);
    state.quotient.push_back(static_cast<char>('0' + count));
    return;
  }
  int count = 0;
  while (compare_views(remainder, divisor) >= 0) {
    subtract_in_place(remainder, divisor);
    ++count;
  }
  state.quotient.push_back(static_cast<char>('0' + count));
}
namespace {

uint64_t small_digits_value(std::string_view digits) {
  uint64_t value = 0;
  for (const char c : digits) value = value * 10 + static_cast<uint64_t>(c - '0');
  return value;
}

// Long division by a divisor of up to 18 digits with the remainder kept as a number: the same
// digits as the steps on strings (remainder x 10 + 9 stays below 10^19), without making a text
// for every digit.
DecimalStatus divide_by_small(const Decimal& x, const Decimal& y, const AlignedOperands& aligned,
                              Decimal& result, Decimal& out) {
  const uint64_t divisor = small_digits_value(aligned.divisor);
  std::string quotient;
  quotient.reserve(aligned.dividend.size() + 18);
  uint64_t remainder = 0;
  for (const char digit : aligned.dividend) {
    remainder = remainder * 10 + static_cast<uint64_t>(digit - '0');
    quotient.push_back(static_cast<char>('0' + remainder / divisor));
    remainder %= divisor;
  }
  strip_leading_zeros(quotient);
  if (remainder != 0) {
    int64_t groups = 0;
    if (!fraction_groups(x, y, groups)) return DecimalStatus::failed;
    const int64_t limit = 9 * groups;
    int64_t produced = 0;
    // A divisor below 10^9 gives nine digits per division while the digit bound cannot be
    // reached; digits after the remainder ran out are zeros, which the result drops.
    if (divisor < 1000000000 && quotient.size() + static_cast<size_t>(limit) < kMaxDecimalDigits) {
      while (remainder != 0 && produced < limit) {
        const uint64_t scaled = remainder * 1000000000;
        uint64_t chunk = scaled / divisor;
        remainder = scaled % divisor;
        char digits[9];
        for (int k = 8; k >= 0; --k) {
          digits[k] = static_cast<char>('0' + chunk % 10);
          chunk /= 10;
        }
        const int64_t take = std::min<int64_t>(9, limit - produced);
        quotient.append(digits, static_cast<size_t>(take));
        produced += take;
      }
    }
    while (remainder != 0 && produced < limit) {
      if (significant_length(quotient) >= kMaxDecimalDigits) return DecimalStatus::failed;
      remainder *= 10;
      quotient.push_back(static_cast<char>('0' + remainder / divisor));
      remainder %= divisor;
      ++produced;
    }
    // The last digit is truncated, not rounded.
    result.scale = static_cast<uint32_t>(produced);
  }
  strip_leading_zeros(quotient);
  DecimalForm::start_text(result) = std::move(quotient);
  return finish(result, out) ? DecimalStatus::ok : DecimalStatus::failed;
}

}  // namespace

DecimalStatus decimal_divide(const Decimal& a, const Decimal& b, Decimal& out) {
  Decimal scratch_a;
  Decimal scratch_b;
  const Decimal* x = nullptr;
  const Decimal* y = nullptr;
  if (const auto early = check_division_operands(a, b, scratch_a, scratch_b, x, y, out)) {
    return *early;
  }

  AlignedOperands aligned;
  if (!align_division_operands(*x, *y, aligned)) return DecimalStatus::failed;

  Decimal result;
  result.negative = x->negative != y->negative;
  if (aligned.divisor.size() <= 18) return divide_by_small(*x, *y, aligned, result, out);
  LongDivisionState division;
  division.divisor.assign(aligned.divisor);
  division.quotient.reserve(aligned.dividend.size());
  for (const char digit : aligned.dividend) long_division_step(division, digit);
  strip_leading_zeros(division.quotient);
  if (division.remainder != "0") {
    int64_t groups = 0;
    if (!fraction_groups(*x, *y, groups)) return DecimalStatus::failed;
    const int64_t limit = 9 * groups;
    int64_t produced = 0;
    while (division.remainder != "0" && produced < limit) {
      if (significant_length(division.quotient) >= kMaxDecimalDigits) return DecimalStatus::failed;
      long_division_step(division, '0');
      ++produced;
    }
    // The last digit is truncated, not rounded.
    result.scale = static_cast<uint32_t>(produced);
  }
  strip_leading_zeros(division.quotient);
  DecimalForm::start_text(result) = std::move(division.quotient);
  return finish(result, out) ? DecimalStatus::ok : DecimalStatus::failed;
}

std::string divide_whole_numbers(int64_t a, int64_t b) {
  const auto magnitude = [](int64_t n) {
    return n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  };
  const uint64_t ma = magnitude(a);
  const uint64_t mb = magnitude(b);
  if (mb == 0 || mb >= 1000000000000000000ULL) return {};
  Decimal x;
  Decimal y;
  DecimalForm::set_integer(x, ma);
  DecimalForm::set_integer(y, mb);
  const uint64_t whole = ma / mb;
  uint64_t remainder = ma % mb;
  std::string text;
  if ((a < 0) != (b < 0) && (whole != 0 || remainder != 0)) text.push_back('-');
  text += std::to_string(whole);
  if (remainder == 0) return text;
  int64_t groups = 0;
  if (!fraction_groups(x, y, groups)) return {};
  const int64_t limit = 9 * groups;
  std::string fraction;
  // The remainder stays below 10^18, so ten times it fits in 64 bits.
  while (remainder != 0 && static_cast<int64_t>(fraction.size()) < limit) {
    remainder *= 10;
    fraction.push_back(static_cast<char>('0' + remainder / mb));
    remainder %= mb;
  }
  // The last digit is truncated, not rounded; trailing zeros go, as in every result.
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (fraction.empty()) return {};
  text.push_back('.');
  text += fraction;
  return text;
}

DecimalStatus decimal_remainder(const Decimal& a, const Decimal& b, Decimal& out) {
  Decimal scratch_a;
  Decimal scratch_b;
  const Decimal* x = nullptr;
  const Decimal* y = nullptr;
  if (const auto early = check_division_operands(a, b, scratch_a, scratch_b, x, y, out)) {
    return *early;
  }

  AlignedOperands aligned;
  if (!align_division_operands(*x, *y, aligned)) return DecimalStatus::failed;
  Decimal result;
  result.negative = x->negative;
  result.scale = aligned.scale;
  LongDivisionState division;
  division.divisor.assign(aligned.divisor);
  for (const char digit : aligned.dividend) long_division_step(division, digit);
  DecimalForm::start_text(result) = std::move(division.remainder);
  return finish(result, out) ? DecimalStatus::ok : DecimalStatus::failed;
}

bool decimal_rounds_up(const char* dropped, std::size_t count, RoundingMode mode) {
  if (count == 0) return false;
  if (dropped[0] != '5') return dropped[0] > '5';
  if (mode == RoundingMode::half_up) return true;
  for (std::size_t i = 1; i < count; ++i) {
    if (dropped[i] != '0') return true;
  }
  return false;
}

bool decimal_round(const Decimal& value, int64_t target_scale, RoundingMode mode, Decimal& out) {
  if (target_scale > static_cast<int64_t>(kMaxDecimalScale)) return false;
  Decimal scratch;
  const Decimal* x = normalize_decimal(value, scratch);
  // An invalid value fails at every target scale, even where any valid value would round to
  // zero; a malformed number must not pass as 0.
  if (x == nullptr) return false;
  if (target_scale < -static_cast<int64_t>(kMaxDecimalScale)) {
    out = Decimal{};
    return true;
  }

  const DigitText x_text(*x);
  const std::string_view digits = x_text.view();
  Decimal result;
  result.negative = x->negative;
  std::string& kept = DecimalForm::start_text(result);
  if (target_scale >= 0) {
    const uint32_t target = static_cast<uint32_t>(target_scale);
    if (target < x->scale) {
      if (!round_off_digits(digits, x->scale - target, mode, kept)) return false;
    } else {
      const std::size_t added = target - x->scale;
      if (digits.size() + added > kMaxDecimalDigits) return false;
      kept.reserve(digits.size() + added);
      kept.assign(digits);
      kept.append(added, '0');
    }
    result.scale = target;
    if (is_zero_text(kept)) result.negative = false;
    DecimalForm::settle(result);
    out = std::move(result);
    return true;
  }

  // Rounding to a multiple of 10^k.
  const std::size_t k = static_cast<std::size_t>(-target_scale);
  const std::size_t drop = x->scale + k;
  if (digits.size() < drop || x->scale > kMaxDecimalScale - k) {
    out = Decimal{};
    return true;
  }
  if (!round_off_digits(digits, drop, mode, kept)) return false;
  if (kept == "0") {
    out = Decimal{};
    return true;
  }
  if (kept.size() > kMaxDecimalDigits - k) return false;
  kept.append(k, '0');
  result.scale = 0;
  DecimalForm::settle(result);
  out = std::move(result);
  return true;
}

bool decimal_round_half_up(const Decimal& value, int64_t target_scale, Decimal& out) {
  return decimal_round(value, target_scale, RoundingMode::half_up, out);
}

}  // namespace pelmora77::value

// Decimal arithmetic on digit strings. Every intermediate string is checked against the
// 4096-digit bound before it is built, results are assembled in locals and moved into the output
// only on success, so a failed operation never touches its output and aliasing is harmless.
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

bool has_valid_invariants(const Decimal& value) {
  if (value.digits.empty() || value.digits.size() > kMaxDecimalDigits) return false;
  if (value.scale > kMaxDecimalScale) return false;
  // A plain loop: every operation checks its operands, so this runs on every call.
  for (const char c : value.digits) {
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

// The normalisation of validate_decimal, done on a value the caller owns.
bool normalise_owned(Decimal& value, bool strip_trailing) {
  if (!has_valid_invariants(value)) return false;
  strip_leading_zeros(value.digits);
  if (value.digits == "0") {
    value.negative = false;
    if (strip_trailing) value.scale = 0;
    return true;
  }
  if (!strip_trailing) return true;
  while (value.digits.size() > 1 && value.scale > 0 && value.digits.back() == '0') {
    value.digits.pop_back();
    --value.scale;
  }
  return true;
}

bool is_normalised(const Decimal& value) {
  if (value.digits.empty()) return false;
  if (value.digits == "0") return !value.negative && value.scale == 0;
  return value.digits.front() != '0' && (value.scale == 0 || value.digits.back() != '0');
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

// Values of at most 18 digits at a scale of at most 18 also fit an int64_t as an integer times
// 10^-scale: the common amounts of business arithmetic are added and multiplied there and only
// turned back into digits at the end. The results are exactly those of the digit-string path.
constexpr std::size_t kMachineDigits = 18;

constexpr std::array<int64_t, kMachineDigits + 1> kPowersOfTen = [] {
  std::array<int64_t, kMachineDigits + 1> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}();

// The magnitude of a digit string (leading zeros allowed), scaled up by 10^extra; nothing when a
// character is no digit, the string is empty or the result needs more than 18 digits.
std::optional<int64_t> machine_magnitude(const std::string& digits, uint32_t extra) {
  const std::size_t length = digits.size();
  if (length == 0 || length + extra > kMachineDigits) return std::nullopt;
  const char* cursor = digits.data();
  const char* const end = cursor + length;
  int64_t sum = 0;
  // Eight digits at a time: checked and converted inside one 64-bit word (both targets are
  // little-endian, so the first character is the lowest byte).
  while (end - cursor >= 8) {
    uint64_t word;
    std::memcpy(&word, cursor, sizeof word);
    constexpr uint64_t kZeros = 0x3030303030303030ull;
    constexpr uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0ull;
    if ((word & kHighNibbles) != kZeros ||
        ((word + 0x0606060606060606ull) & kHighNibbles) != kZeros) {
      return std::nullopt;
    }
    word -= kZeros;
    word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FFull;
    word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFFull;
    word = (word * 10000 + (word >> 32)) & 0x00000000FFFFFFFFull;
    sum = sum * 100000000 + static_cast<int64_t>(word);
    cursor += 8;
  }
  for (; cursor != end; ++cursor) {
    const unsigned digit = static_cast<unsigned char>(*cursor - '0');
    if (digit > 9) return std::nullopt;
    sum = sum * 10 + static_cast<int64_t>(digit);
  }
  return sum * kPowersOfTen[extra];
}

// A normalised result from a signed integer times 10^-scale (trailing fraction zeros dropped).
void machine_result(int64_t value, uint32_t scale, Decimal& out) {
  if (value == 0) {
    out = Decimal{};
    return;
  }
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  while (scale > 0 && magnitude % 10 == 0) {
    magnitude /= 10;
    --scale;
  }
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char text[24];
  char* end = text + sizeof text;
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
  out.negative = value < 0;
  out.digits.assign(begin, end);
  out.scale = scale;
}

// a + b (b's sign flipped when asked) worked in an int64_t when both fit; false otherwise. The
// operands need not be normalised (sums are exact for any representation and machine_result
// normalises), so the common amounts skip the normalisation pass; a zero's sign never matters.
bool add_in_machine(const Decimal& a, const Decimal& b, bool flip_b, Decimal& out) {
  if (a.scale > kMachineDigits || b.scale > kMachineDigits) return false;
  const uint32_t common = std::max(a.scale, b.scale);
  const auto ma = machine_magnitude(a.digits, common - a.scale);
  if (!ma) return false;
  const auto mb = machine_magnitude(b.digits, common - b.scale);
  if (!mb) return false;
  const bool b_negative = flip_b ? !b.negative : b.negative;
  // Both below 10^18, so the sum stays inside int64_t.
  machine_result((a.negative ? -*ma : *ma) + (b_negative ? -*mb : *mb), common, out);
  return true;
}

// Sum of a and b, with b's sign flipped when asked (subtraction).
bool add_signed(const Decimal& a, const Decimal& b, bool flip_b, Decimal& out) {
  if (add_in_machine(a, b, flip_b, out)) return true;
  Decimal scratch_a;
  Decimal scratch_b;
  const Decimal* x = normalize_decimal(a, scratch_a);
  const Decimal* y = normalize_decimal(b, scratch_b);
  if (x == nullptr || y == nullptr) return false;
  // Normalising can bring long operands (leading or trailing zeros) within the machine width.
  if (add_in_machine(*x, *y, flip_b, out)) return true;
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
  if (x->negative == y_negative) {
    if (!add_magnitudes(da, db, result.digits)) return false;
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
  result.digits.assign(larger);
  subtract_in_place(result.digits, smaller);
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
  const int64_t da = static_cast<int64_t>(a.digits.size());
  const int64_t sb = b.scale;
  const int64_t db = static_cast<int64_t>(b.digits.size());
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
bool round_off_digits(const std::string& digits, std::size_t drop, RoundingMode mode,
                      std::string& kept) {
  const std::size_t length = digits.size();
  std::string_view dropped;
  if (length <= drop) {
    kept.assign(1, '0');
    // A shorter digit string would have a leading zero as its first dropped digit.
    if (length == drop) dropped = digits;
  } else {
    kept.assign(digits, 0, length - drop);
    dropped = std::string_view(digits).substr(length - drop);
  }
  if (!decimal_rounds_up(dropped.data(), dropped.size(), mode)) return true;
  return increment_digit_string(kept);
}

}  // namespace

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
  value.digits.reserve(digit_count);
  value.digits.assign(bytes + integer_start, integer_end - integer_start);
  value.digits.append(bytes + fraction_start, fraction_digits);
  value.scale = static_cast<uint32_t>(fraction_digits);
  return normalize_decimal_in_place(value, out);
}

std::string format_decimal(const Decimal& value) {
  if (!has_valid_invariants(value)) return {};
  const std::size_t first = value.digits.find_first_not_of('0');
  const std::string_view significant = first == std::string::npos
                                           ? std::string_view("0")
                                           : std::string_view(value.digits).substr(first);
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
  return value.digits.find_first_not_of('0') == std::string::npos;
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
  // Zero needs no padding, so it aligns to any scale without crossing the bound.
  if (target_scale == value.scale || value.digits == "0") {
    out = value.digits;
    return true;
  }
  const uint64_t added = target_scale - value.scale;
  if (value.digits.size() + added > kMaxDecimalDigits) return false;
  scratch.reserve(value.digits.size() + static_cast<std::size_t>(added));
  scratch.assign(value.digits);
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

int decimal_compare(const Decimal& a, const Decimal& b) {
  Decimal scratch_a;
  Decimal scratch_b;
  const Decimal* x = normalize_decimal(a, scratch_a);
  const Decimal* y = normalize_decimal(b, scratch_b);
  if (x == nullptr || y == nullptr) return 0;
  const bool x_zero = x->digits == "0";
  const bool y_zero = y->digits == "0";
  if (x_zero && y_zero) return 0;
  if (x_zero) return y->negative ? 1 : -1;
  if (y_zero) return x->negative ? -1 : 1;
  if (x->negative != y->negative) return x->negative ? -1 : 1;

  // Compared digit by digit from the leading digit's position instead of padding both to one
  // scale: padding can cross the digit bound (1 against 0.000...1 with scale 4096), and two
  // different numbers must never compare equal.
  const int sign = x->negative ? -1 : 1;
  const int64_t x_position = static_cast<int64_t>(x->digits.size()) - x->scale;
  const int64_t y_position = static_cast<int64_t>(y->digits.size()) - y->scale;
  if (x_position != y_position) return x_position < y_position ? -sign : sign;
  const std::size_t common = std::min(x->digits.size(), y->digits.size());
  const int order = std::memcmp(x->digits.data(), y->digits.data(), common);
  if (order != 0) return order < 0 ? -sign : sign;
  const auto has_more = [common](const std::string& digits) {
    return digits.find_first_not_of('0', common) != std::string::npos;
  };
  if (has_more(x->digits)) return sign;
  if (has_more(y->digits)) return -sign;
  return 0;
}

bool decimal_add(const Decimal& a, const Decimal& b, Decimal& out) {
  return add_signed(a, b, false, out);
}

bool decimal_subtract(const Decimal& a, const Decimal& b, Decimal& out) {
  return add_signed(a, b, true, out);
}

bool decimal_multiply(const Decimal& a, const Decimal& b, Decimal& out) {
  Decimal scratch_a;
  Decimal scratch_b;
  const Decimal* x = normalize_decimal(a, scratch_a);
  const Decimal* y = normalize_decimal(b, scratch_b);
  if (x == nullptr || y == nullptr) return false;
  const std::size_t m = x->digits.size();
  const std::size_t n = y->digits.size();
  if (m + n > kMaxDecimalDigits) return false;
  if (m + n <= kMachineDigits) {
    // Below 10^m x 10^n <= 10^18; the scale sum is checked as the digit path checks it.
    const int64_t product = *machine_magnitude(x->digits, 0) * *machine_magnitude(y->digits, 0);
    if (x->scale + y->scale > kMaxDecimalScale) return false;
    machine_result(x->negative != y->negative ? -product : product, x->scale + y->scale, out);
    return true;
  }

  // Column sums stay below 81 x 4096 plus carries, far inside 32 bits.
  std::array<uint32_t, 64> small_columns{};
  std::vector<uint32_t> large_columns;
  uint32_t* columns = small_columns.data();
  if (m + n > small_columns.size()) {
    large_columns.assign(m + n, 0);
    columns = large_columns.data();
  }
  for (std::size_t i = 0; i < m; ++i) {
    const uint32_t dx = static_cast<uint32_t>(x->digits[i] - '0');
    if (dx == 0) continue;
    uint32_t* row = columns + i + 1;
    for (std::size_t j = 0; j < n; ++j) row[j] += dx * static_cast<uint32_t>(y->digits[j] - '0');
  }
  Decimal result;
  result.digits.resize(m + n);
  uint32_t carry = 0;
  for (std::size_t k = m + n; k > 0; --k) {
    const uint32_t column = columns[k - 1] + carry;
    result.digits[k - 1] = static_cast<char>('0' + column % 10);
    carry = column / 10;
  }
  result.negative = x->negative != y->negative;
  result.scale = x->scale + y->scale;  // at most 8192; above 4096 fails validation
  return finish(result, out);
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
  result.digits = std::move(division.quotient);
  return finish(result, out) ? DecimalStatus::ok : DecimalStatus::failed;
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
  result.digits = std::move(division.remainder);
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

  Decimal result;
  result.negative = x->negative;
  if (target_scale >= 0) {
    const uint32_t target = static_cast<uint32_t>(target_scale);
    if (target < x->scale) {
      if (!round_off_digits(x->digits, x->scale - target, mode, result.digits)) return false;
    } else {
      const std::size_t added = target - x->scale;
      if (x->digits.size() + added > kMaxDecimalDigits) return false;
      result.digits.reserve(x->digits.size() + added);
      result.digits.assign(x->digits);
      result.digits.append(added, '0');
    }
    result.scale = target;
    if (decimal_is_zero(result)) result.negative = false;
    out = std::move(result);
    return true;
  }

  // Rounding to a multiple of 10^k.
  const std::size_t k = static_cast<std::size_t>(-target_scale);
  const std::size_t drop = x->scale + k;
  if (x->digits.size() < drop || x->scale > kMaxDecimalScale - k) {
    out = Decimal{};
    return true;
  }
  if (!round_off_digits(x->digits, drop, mode, result.digits)) return false;
  if (result.digits == "0") {
    out = Decimal{};
    return true;
  }
  if (result.digits.size() > kMaxDecimalDigits - k) return false;
  result.digits.append(k, '0');
  result.scale = 0;
  out = std::move(result);
  return true;
}

bool decimal_round_half_up(const Decimal& value, int64_t target_scale, Decimal& out) {
  return decimal_round(value, target_scale, RoundingMode::half_up, out);
}

}  // namespace pelmora77::value

// Decimal and date texts from outside (value files, DBF fields, user input): parsing must never
// crash, a parsed value must survive formatting and parsing again unchanged, and arithmetic on
// parsed values must keep every result normalised and inside the digit bound. The input holds
// two texts separated by the first newline.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/value/dates/calendar_date.h"
#include "core/value/numbers/decimal.h"

namespace {

using namespace pelmora77::value;

void require(bool condition) {
  if (!condition) std::abort();
}

void check_result(const Decimal& result) {
  Decimal scratch;
  require(normalize_decimal(result, scratch) == &result);
}

void check_round_trip(const Decimal& value) {
  const std::string text = format_decimal(value);
  Decimal again;
  require(parse_decimal(text.data(), text.size(), again));
  require(again.negative == value.negative && again.digits() == value.digits() &&
          again.scale == value.scale);
}

void check_arithmetic(const Decimal& a, const Decimal& b) {
  Decimal out;
  if (decimal_add(a, b, out)) check_result(out);
  if (decimal_subtract(a, b, out)) check_result(out);
  if (decimal_multiply(a, b, out)) check_result(out);
  if (decimal_divide(a, b, out) == DecimalStatus::ok) check_result(out);
  if (decimal_remainder(a, b, out) == DecimalStatus::ok) check_result(out);
  require(decimal_compare(a, b) == -decimal_compare(b, a));
  const int64_t places = static_cast<int64_t>(b.digits().size() % 16) - 8;
  if (decimal_round(a, places, RoundingMode::half_up, out))
    require(out.digits().size() <= kMaxDecimalDigits);
}

void check_date(std::string_view text) {
  V7Date date;
  if (!parse_date_text(text.data(), text.size(), date, 1950)) return;
  require(is_valid_date(date));
  const std::string stored = format_date_time(date);
  V7Date again;
  require(parse_date_time(stored.data(), stored.size(), again));
  require(compare_dates(date, again) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\n');
  const std::string_view first = input.substr(0, split);
  const std::string_view second = split == std::string_view::npos ? first : input.substr(split + 1);
  check_date(first);
  Decimal a;
  Decimal b;
  const bool a_ok = parse_decimal(first.data(), first.size(), a);
  const bool b_ok = parse_decimal(second.data(), second.size(), b);
  if (a_ok) check_round_trip(a);
  if (a_ok && b_ok) check_arithmetic(a, b);
  return 0;
}

// Date and number accessors of applied values.
#include "core/value/applied/value_date_number.h"

#include <string>

#include "core/text/text.h"

namespace pelmora77::value {

namespace {

constexpr size_t max_decimal_digits = 4096;

std::u16string widen(const std::string& ascii) { return widen_ascii(ascii.data(), ascii.size()); }

size_t written_fraction_digits(const std::string& text) {
  const size_t point = text.find('.');
  return point == std::string::npos ? 0 : text.size() - point - 1;
}

}  // namespace

V7Value make_date_value(const V7Date& date) {
  V7Value value;
  std::string text = format_date_time(date);
  if (text.empty()) return value;
  value.kind = kind::date;
  value.date = widen(text);
  return value;
}

bool read_date_value(const V7Value& value, V7Date& out) {
  if (value.kind != kind::date || value.date.empty()) return false;
  std::string ascii;
  if (!wide_to_ascii(value.date, ascii)) return false;
  return parse_date_time(ascii.data(), ascii.size(), out);
}

V7Value make_number_value(const Decimal& number) {
  V7Value value;
  Decimal valid;
  if (!validate_decimal(number, valid, false)) return value;
  value.kind = kind::number;
  value.number = widen(format_decimal(valid));
  return value;
}

bool read_number_value(const V7Value& value, Decimal& out) {
  if (value.kind != kind::number || value.number.empty()) return false;
  std::string ascii;
  if (!wide_to_ascii(value.number, ascii)) return false;
  Decimal parsed;
  if (!parse_decimal(ascii.data(), ascii.size(), parsed)) return false;
  const size_t written = written_fraction_digits(ascii);
  if (written < parsed.scale) return false;
  const size_t padding = written - parsed.scale;
  std::string digits = parsed.digits();
  if (digits.size() + padding > max_decimal_digits) return false;
  digits.append(padding, '0');
  parsed.set_digits(std::move(digits));
  parsed.scale = static_cast<uint32_t>(written);
  out = std::move(parsed);
  return true;
}

bool round_number_value(const V7Value& value, uint32_t places, V7Value& out) {
  Decimal number;
  if (!read_number_value(value, number)) return false;
  if (places >= number.scale) {
    out = value;
    return true;
  }
  Decimal rounded;
  Decimal normalized;
  if (!decimal_round_half_up(number, places, rounded)) return false;
  if (!validate_decimal_strict(rounded, normalized)) return false;
  V7Value result = value;
  result.number = widen(format_decimal(normalized));
  result.presentation.primary = result.number;
  result.presentation.resolved = true;
  out = std::move(result);
  return true;
}

}  // namespace pelmora77::value

// Numeric DBF fields: numbers right-aligned in the field, rounded to its decimals with exact
// halves cut off, a value that rounded to zero keeping its minus sign, and a clear error when
// the number does not fit instead of a truncated one.
#include <stdexcept>

#include "core/value/numbers/decimal.h"
#include "storage/dbf/dbf_field_encoding.h"
#include "storage/dbf/dbf_text.h"

namespace pelmora77::database {

namespace {

void require_numeric_type(const Field& field) {
  if ((field.type != 'N' && field.type != 'F') || field.length == 0) {
    throw std::runtime_error("numeric DBF field required: " + field.name);
  }
}

bool has_nonzero_digit(const value::Decimal& number) { return !value::decimal_is_zero(number); }

std::string right_aligned(const Field& field, const std::string& text) {
  if (text.empty() || text.size() > field.length) {
    throw std::runtime_error("number does not fit DBF field " + field.name);
  }
  return std::string(field.length - text.size(), ' ') + text;
}

std::string formatted_rounded(const Field& field, const value::Decimal& unrounded,
                              const value::Decimal& rounded) {
  std::string text = value::format_decimal(rounded);
  if (text.empty())
    throw std::runtime_error("number cannot be rounded for DBF field " + field.name);
  if (unrounded.negative && has_nonzero_digit(unrounded) && !rounded.negative)
    text.insert(text.begin(), '-');
  return right_aligned(field, text);
}

std::string decimal_text(const Field& field, const value::Decimal& number) {
  if (number.scale == field.decimals) {
    const std::string text = value::format_decimal(number);
    if (text.empty()) {
      throw std::runtime_error("number cannot be rounded for DBF field " + field.name);
    }
    return right_aligned(field, text);
  }
  value::Decimal rounded;
  if (!value::decimal_round(number, field.decimals, value::RoundingMode::half_down, rounded)) {
    throw std::runtime_error("number cannot be rounded for DBF field " + field.name);
  }
  return formatted_rounded(field, number, rounded);
}

}  // namespace

std::string numeric_field_text(const Field& field, const std::string& text) {
  require_numeric_type(field);
  const std::string trimmed = trim_ascii_spaces(text);
  value::Decimal number;
  if (!value::parse_decimal(trimmed.data(), trimmed.size(), number)) {
    throw std::runtime_error("invalid number for DBF field " + field.name);
  }
  return decimal_text(field, number);
}

std::string require_numeric_field(const Field& field, const value::Decimal& number) {
  require_numeric_type(field);
  return decimal_text(field, number);
}

std::string rounded_numeric_field_text(const Field& field, const value::Decimal& unrounded,
                                       const value::Decimal& rounded) {
  require_numeric_type(field);
  return formatted_rounded(field, unrounded, rounded);
}

}  // namespace pelmora77::database

// Effective shapes of accounting numeric fields and the normalisation of values for them.
#include "data/dbf/writes/totals/accounting_numeric_field.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "core/text/text.h"
#include "core/value/numbers/integer_text.h"
#include "storage/dbf/dbf_field_encoding.h"
#include "storage/dbf/dbf_text.h"

namespace pelmora77::data {
namespace {

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

std::optional<int64_t> whole_number(std::string_view text) {
  return value::parse_int64_exact(database::trim_ascii_spaces(std::string(text)));
}

database::Field field_of(const AccountingNumericSpec& spec, const std::string& name) {
  database::Field field;
  field.name = name;
  field.type = spec.type;
  field.length = static_cast<uint16_t>(spec.width);
  field.decimals = static_cast<uint8_t>(spec.decimals);
  return field;
}

std::string right_aligned(std::string_view text, size_t width) {
  return std::string(width - std::min(width, text.size()), ' ') + std::string(text);
}

}  // namespace

AccountingNumericField accounting_numeric_field(const own_document_storage::Image& image,
                                                std::string_view field_name,
                                                std::string_view configured_length,
                                                std::string_view configured_precision,
                                                std::string_view attribute) {
  const database::Field& field = image.schema.fields[image.field_index(field_name)];
  if (field.type != 'N' && field.type != 'F') {
    fail("accounting numeric field is not DBF numeric: " + std::string(field_name));
  }
  AccountingNumericField result;
  result.field = field;
  result.attribute = std::string(attribute);
  result.effective = {field.type, field.length, field.decimals};
  if (const std::optional<int64_t> precision = whole_number(configured_precision)) {
    if (*precision < 0) fail("accounting numeric precision is invalid: " + result.attribute);
    result.effective.decimals =
        static_cast<uint32_t>(std::min<int64_t>(*precision, field.decimals));
  }
  if (const std::optional<int64_t> length = whole_number(configured_length)) {
    if (*length < 1) fail("accounting numeric length is invalid: " + result.attribute);
    if (*length > field.length) {
      fail("accounting numeric length exceeds DBF field: " + result.attribute);
    }
    result.effective.width = static_cast<uint32_t>(*length);
  }
  return result;
}

std::pair<value::Decimal, std::string> normalize_accounting_numeric(
    const AccountingNumericField& spec, const value::V7Value& value) {
  const std::string decimal_text = module::utf16_to_utf8(value.number);
  const std::string scalar_text = module::utf16_to_utf8(value.scalar_text());
  const std::string& given = value.kind == value::kind::number ? decimal_text : scalar_text;
  const std::string trimmed = database::trim_ascii_spaces(given);
  value::Decimal number;
  if (!value::parse_decimal(trimmed.data(), trimmed.size(), number)) {
    const bool comma = given.find(',') != std::string::npos;
    const bool exponent = given.find_first_of("eE") != std::string::npos;
    fail("accounting numeric field is invalid: " + spec.attribute +
         ";kind=" + value::value_kind_name(value.kind) +
         ";decimal-length=" + std::to_string(decimal_text.size()) +
         ";scalar-length=" + std::to_string(scalar_text.size()) + ";comma=" + (comma ? "1" : "0") +
         ";exponent=" + (exponent ? "1" : "0"));
  }
  value::Decimal rounded;
  if (!value::decimal_round_half_up(number, spec.effective.decimals, rounded)) {
    fail("accounting numeric value cannot be normalized: " + spec.attribute);
  }
  const std::string exceeds = "accounting numeric value exceeds DBF field: " + spec.attribute;
  std::string effective_text;
  try {
    effective_text = database::rounded_numeric_field_text(field_of(spec.effective, spec.field.name),
                                                          number, rounded);
  } catch (const std::runtime_error&) {
    fail(exceeds);
  }
  if (spec.effective.width == spec.field.length && spec.effective.decimals == spec.field.decimals) {
    return {rounded, effective_text};
  }
  std::string field_text;
  try {
    field_text = database::require_numeric_field(spec.field, rounded);
  } catch (const std::runtime_error&) {
    fail(exceeds);
  }
  // A value that rounded to zero keeps the minus sign the effective shape showed.
  const std::string effective_trimmed = database::trim_ascii_spaces(effective_text);
  if (value::decimal_is_zero(rounded) && effective_trimmed.starts_with('-')) {
    const std::string signed_text = "-" + database::trim_ascii_spaces(field_text);
    if (signed_text.size() > spec.field.length) fail(exceeds);
    field_text = right_aligned(signed_text, spec.field.length);
  }
  return {rounded, field_text};
}

}  // namespace pelmora77::data

// Argument readers and result builders of the built-in functions.
#include "runtime/functions/function_values.h"

#include "core/value/applied/value_date_number.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/numbers/integer_text.h"
#include "core/value/runtime/runtime_responses.h"

namespace pelmora77::module {

bool is_string_value(const RuntimeValue& value) {
  if (value.kind() != runtime_kind::text) return false;
  const int32_t k = value.value_kind();
  return k == value::kind::scalar || k == value::kind::string || k == value::kind::text;
}

bool restore_argument(const RuntimeValue& value, value::V7Value& out, std::string& reason) {
  reason.clear();
  if (value::restore_v7_value(value, &out, &reason)) return true;
  return false;
}

bool read_number_argument(const RuntimeValue& value, value::Decimal& out) {
  if (value.value_kind() != value::kind::number) return false;
  if (value.kind() == runtime_kind::integer) {
    const int64_t n = value.integer();
    value::Decimal d;
    d.negative = n < 0;
    d.set_digits(std::to_string(n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n)));
    out = std::move(d);
    return true;
  }
  if (value.kind() == runtime_kind::text) {
    const std::string_view text = value.text();
    value::Decimal d;
    if (!value::parse_decimal(text.data(), text.size(), d)) return false;
    out = std::move(d);
    return true;
  }
  if (!value.typed()) return false;
  return value::read_number_value(*value.typed(), out);
}

bool read_date_argument(const RuntimeValue& value, value::V7Date& out) {
  if (value.value_kind() != value::kind::date) return false;
  value::V7Date date;
  if (value.kind() == runtime_kind::text) {
    const std::string_view text = value.text();
    if (!value::parse_date_time(text.data(), text.size(), date)) return false;
  } else if (!value.typed() || !value::read_date_value(*value.typed(), date)) {
    return false;
  }
  if (!value::is_valid_date(date)) return false;
  out = date;
  return true;
}

bool read_integer_argument(const RuntimeValue& value, int64_t& out) {
  if (value.kind() == runtime_kind::integer) {
    out = value.integer();
    return true;
  }
  value::Decimal d;
  if (!read_number_argument(value, d)) return false;
  value::Decimal normal;
  if (!value::validate_decimal(d, normal, true) || normal.scale != 0) return false;
  const std::string digits = normal.digits();
  const std::optional<int64_t> n = value::parse_int64_exact((normal.negative ? "-" : "") + digits);
  if (!n) return false;
  out = *n;
  return true;
}

RuntimeValue make_text_result(std::string_view text) {
  RuntimeValue result = RuntimeValue::from_text(text);
  result.set_value_kind(value::kind::string);
  return result;
}

RuntimeValue make_integer_result(int64_t n) { return RuntimeValue::from_integer(n); }

RuntimeValue make_number_result(const value::Decimal& number) {
  return make_runtime_value_from_text(value::kind::number, value::format_decimal(number));
}

RuntimeValue make_date_result(const value::V7Date& date) {
  return make_runtime_value_from_text(value::kind::date, value::format_date_time(date));
}

RuntimeResponse text_response(std::string_view text) {
  return make_value_response(make_text_result(text));
}
RuntimeResponse integer_response(int64_t n) { return make_value_response(make_integer_result(n)); }
RuntimeResponse number_response(const value::Decimal& number) {
  return make_value_response(make_number_result(number));
}
RuntimeResponse date_response(const value::V7Date& date) {
  return make_value_response(make_date_result(date));
}

}  // namespace pelmora77::module

// Reply builders, argument readers and date steps shared by the built-in handlers.
#include "runtime/registry/call_conventions.h"

#include "core/text/text.h"
#include "core/value/applied/value_date_number.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/runtime/runtime_responses.h"

namespace pelmora77::module {

RuntimeResponse make_value_response_from_v7(const value::V7Value& value) {
  RuntimeValue out;
  std::string error;
  if (!value::retain_v7_value(value, &out, &error))
    return make_error_response(error.empty() ? "empty-value-conversion-failed" : error);
  return make_value_response(std::move(out));
}

RuntimeResponse make_date_response(const value::V7Date& date) {
  return make_value_response_from_v7(value::make_date_value(date));
}

RuntimeResponse make_number_response(int64_t number) {
  RuntimeValue value = RuntimeValue::from_integer(number);
  value.set_value_kind(value::kind::number);
  return make_value_response(std::move(value));
}

RuntimeResponse make_undefined_response() { return make_value_response(RuntimeValue()); }

bool read_date_value_of(const RuntimeValue& value, value::V7Date& out) {
  value::V7Value restored;
  if (!value::restore_v7_value(value, &restored)) return false;
  return value::read_date_value(restored, out);
}

bool read_date_argument(const RuntimeRequest& request, value::V7Date& out) {
  return !request.arguments.empty() && read_date_value_of(request.arguments[0], out);
}

bool is_empty_runtime_value(const RuntimeValue& value) {
  if (value.language_type() == "ГрупповойКонтекст") return false;
  if (const value::SharedV7Value& typed = value.typed()) {
    const value::V7Value& applied = *typed;
    if (applied.kind == value::kind::undefined || applied.kind == value::kind::empty ||
        applied.kind == value::kind::none)
      return true;
    if (applied.kind == value::kind::date) {
      value::V7Date date;
      if (applied.date.empty() || !value::read_date_value(applied, date)) return true;
      return date.year <= 1 && date.month <= 1 && date.day <= 1 && date.hour == 0 &&
             date.minute == 0 && date.second == 0;
    }
    if (applied.has_reference)
      return !applied.holds_well_formed_reference() || applied.reference.empty;
  }
  switch (value.kind()) {
    case runtime_kind::integer:
      return value.integer() == 0;
    case runtime_kind::boolean:
      return !value.boolean();
    case runtime_kind::text:
      return value.text().find_first_not_of(' ') == std::string_view::npos;
    case runtime_kind::object:
      return value.text().empty();
    default:
      return true;
  }
}

bool argument_to_row_index(const RuntimeValue& value, size_t count, size_t& index) {
  if (value.kind() != runtime_kind::integer) return false;
  const int64_t n = value.integer();
  if (n < 1 || static_cast<uint64_t>(n) > count) return false;
  index = static_cast<size_t>(n - 1);
  return true;
}

value::V7Date step_date_days(const value::V7Date& date, int64_t days) {
  value::V7Date out = date;
  while (days > 0) {
    if (out.day < value::days_in_month(out.year, out.month)) {
      ++out.day;
    } else {
      out.day = 1;
      if (out.month < 12) {
        ++out.month;
      } else {
        out.month = 1;
        ++out.year;
      }
    }
    --days;
  }
  while (days < 0) {
    if (out.day > 1) {
      --out.day;
    } else {
      if (out.month > 1) {
        --out.month;
      } else {
        out.month = 12;
        --out.year;
      }
      out.day = value::days_in_month(out.year, out.month);
    }
    ++days;
  }
  return out;
}

bool read_text_argument(const RuntimeValue& value, std::string_view code, std::string& out,
                        RuntimeResponse& failure) {
  if (value.kind() != runtime_kind::text) {
    failure = make_error_response(std::string(code));
    return false;
  }
  if (!text::is_valid_utf8(value.text()) && !value.text().empty()) {
    failure = make_error_response("string-invalid-utf8");
    return false;
  }
  out = std::string(value.text());
  return true;
}

}  // namespace pelmora77::module

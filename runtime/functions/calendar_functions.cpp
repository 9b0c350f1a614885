// The number and date functions of the built-in language: Окр and Цел, the month and quarter
// bounds, Дата, the weekday and week numbers, ДобавитьМесяц, ДатаГод, ПериодСтр, the standard
// journal interval, the working date and the accounting period.
#include <mutex>

#include "core/text/text.h"
#include "core/value/runtime/runtime_responses.h"
#include "runtime/functions/conversions.h"
#include "runtime/functions/function_bodies.h"
#include "runtime/functions/function_values.h"
#include "runtime/functions/system_parameters_store.h"
#include "runtime/functions/text_helpers.h"
#include "runtime/system/runtime_session_state.h"

namespace pelmora77::module {

namespace {

value::V7Date day_of(uint16_t year, uint8_t month, uint8_t day) {
  value::V7Date date;
  date.year = year;
  date.month = month;
  date.day = day;
  return date;
}

bool is_empty_date(const value::V7Date& date) {
  return value::compare_dates(date, value::V7Date()) == 0;
}

// Reads a date argument of ПериодСтр: a date value, a date text, a Julian day number, or the
// undefined value and 0 (empty).
bool read_period_date(const RuntimeValue& argument, uint32_t pivot, value::V7Date& out,
                      bool& empty) {
  empty = false;
  if (argument.kind() == runtime_kind::none && !argument.typed()) {
    empty = true;
    return true;
  }
  if (read_date_argument(argument, out)) {
    empty = is_empty_date(out);
    return true;
  }
  if (is_string_value(argument)) {
    if (is_empty_date_argument(argument)) {
      empty = true;
      return true;
    }
    const std::string_view text = argument.text();
    return value::parse_date_text(text.data(), text.size(), out, pivot);
  }
  int64_t number = 0;
  if (read_integer_argument(argument, number)) {
    if (number == 0) {
      empty = true;
      return true;
    }
    if (number >= 1721426) return value::add_days_to_date(value::V7Date(), number - 1721426, out);
  }
  return false;
}

}  // namespace

uint32_t two_digit_year_beginning(const FunctionServices& services) {
  if (services.session) {
    std::lock_guard<std::recursive_mutex> lock(services.session->mutex);
    if (services.session->functions.parameters_loaded)
      return services.session->functions.parameters.two_digit_year_beginning;
  }
  return services.default_two_digit_year_beginning;
}

bool same_calendar_day(const value::V7Date& a, const value::V7Date& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

RuntimeResponse round_number(const FunctionCall& call) {
  const auto& arguments = call.arguments;
  value::Decimal number;
  const RuntimeValue& first = arguments[0];
  if ((first.kind() == runtime_kind::none && !first.typed()) ||
      first.value_kind() == value::kind::empty) {
    number = value::Decimal();
  } else if (!read_number_argument(first, number)) {
    return make_error_response("round-number-required");
  }
  int64_t precision = 0;
  if (arguments.size() >= 2) {
    value::Decimal p;
    value::Decimal normal;
    if (!read_number_argument(arguments[1], p) || !value::validate_decimal(p, normal, true) ||
        normal.scale != 0 || normal.digits().size() > 6)
      return make_error_response("round-precision-invalid");
    precision = std::stoll(normal.digits());
    if (normal.negative) precision = -precision;
    if (precision < -4096 || precision > 4096)
      return make_error_response("round-precision-invalid");
  }
  value::RoundingMode mode = value::RoundingMode::half_down;
  if (arguments.size() == 3) {
    int64_t m = -1;
    if (!read_integer_argument(arguments[2], m) || (m != 0 && m != 1))
      return make_error_response("round-mode-invalid");
    if (m == 1) mode = value::RoundingMode::half_up;
  }
  value::Decimal rounded;
  if (!value::decimal_round(number, precision, mode, rounded))
    return make_error_response("round-failed");
  if (value::decimal_is_zero(rounded)) rounded.negative = false;
  return number_response(rounded);
}

RuntimeResponse integer_part(const FunctionCall& call) {
  RuntimeResponse converted = convert_value_to_number(call.arguments[0]);
  value::Decimal number;
  if (!converted.ok || !read_number_argument(converted.value, number))
    return make_error_response("integer-part-number-required");
  std::string digits = number.digits();
  digits = digits.size() > number.scale ? digits.substr(0, digits.size() - number.scale) : "0";
  value::Decimal whole(number.negative, digits, 0);
  value::Decimal normal;
  if (!value::validate_decimal(whole, normal, true))
    return make_error_response("integer-part-result-invalid");
  return number_response(normal);
}

RuntimeResponse begin_of_month(const FunctionCall& call) {
  value::V7Date date;
  if (!read_date_argument(call.arguments[0], date))
    return make_error_response("begin-of-month-date-invalid");
  return date_response(day_of(date.year, date.month, 1));
}

RuntimeResponse end_of_month(const FunctionCall& call) {
  value::V7Date date;
  if (!read_date_argument(call.arguments[0], date))
    return make_error_response("end-of-month-date-invalid");
  return date_response(day_of(date.year, date.month, value::days_in_month(date.year, date.month)));
}

RuntimeResponse end_of_quarter(const FunctionCall& call) {
  value::V7Date date;
  if (!read_date_argument(call.arguments[0], date))
    return make_error_response("end-of-quarter-date-invalid");
  const auto last = static_cast<uint8_t>((date.month - 1) / 3 * 3 + 3);
  return date_response(day_of(date.year, last, value::days_in_month(date.year, last)));
}

RuntimeResponse make_date(const FunctionCall& call) {
  const auto& arguments = call.arguments;
  if (arguments.size() == 2) return make_error_response("arity-mismatch");
  if (arguments.size() == 1) {
    const RuntimeValue& argument = arguments[0];
    value::V7Date date;
    if (read_date_argument(argument, date)) return date_response(date);
    if ((argument.kind() == runtime_kind::integer && argument.integer() == 0) ||
        is_empty_date_argument(argument))
      return date_response(value::V7Date());
    if (argument.kind() == runtime_kind::text) {
      const uint32_t pivot = two_digit_year_beginning(call.services);
      const std::string_view text = argument.text();
      if (pivot >= 1 && pivot <= 9900 &&
          value::parse_date_text(text.data(), text.size(), date, pivot))
        return date_response(date);
    }
    return make_error_response("date-conversion-value-invalid");
  }
  int64_t parts[3] = {};
  for (size_t i = 0; i < 3; ++i) {
    RuntimeResponse converted = convert_value_to_number(arguments[i]);
    value::Decimal number;
    value::Decimal normal;
    if (!converted.ok || !read_number_argument(converted.value, number) ||
        !value::validate_decimal(number, normal, true) || normal.scale != 0 ||
        (normal.negative && !value::decimal_is_zero(normal)) || normal.digits().size() > 4)
      return make_error_response("date-component-invalid");
    parts[i] = std::stoll(normal.digits());
  }
  if (parts[0] == 0) {
    if (parts[1] != 0 || parts[2] != 0) return make_error_response("date-components-out-of-range");
    return date_response(value::V7Date());
  }
  const value::V7Date date = day_of(static_cast<uint16_t>(parts[0]), static_cast<uint8_t>(parts[1]),
                                    static_cast<uint8_t>(parts[2]));
  if (parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > 31 || !value::is_valid_date(date))
    return make_error_response("date-components-out-of-range");
  return date_response(date);
}

RuntimeResponse day_of_week_number(const FunctionCall& call) {
  const RuntimeValue& argument = call.arguments[0];
  if (is_empty_date_argument(argument)) return integer_response(0);
  value::V7Date date;
  if (!read_date_argument(argument, date)) return make_error_response("day-of-week-value-invalid");
  return integer_response(value::day_of_week(date) + 1);
}

RuntimeResponse week_of_year(const FunctionCall& call) {
  value::V7Date date;
  if (!read_date_argument(call.arguments[0], date))
    return make_error_response("week-of-year-value-invalid");
  const int64_t d = value::day_of_year(date);
  const int64_t offset = value::day_of_week(day_of(date.year, 1, 1));
  return integer_response((d + offset - 1) / 7 + 1);
}

RuntimeResponse add_month(const FunctionCall& call) {
  value::V7Date date;
  if (!read_date_argument(call.arguments[0], date))
    return make_error_response("add-month-date-invalid");
  if (call.arguments[1].kind() != runtime_kind::integer)
    return make_error_response("add-month-count-invalid");
  const int64_t count = call.arguments[1].integer();
  if (count > 200000 || count < -200000) return make_error_response("add-month-range-invalid");
  const int64_t index = static_cast<int64_t>(date.year) * 12 + date.month + count - 13;
  if (index < 0 || index > 119987) return make_error_response("add-month-range-invalid");
  value::V7Date moved = date;
  moved.year = static_cast<uint16_t>(index / 12 + 1);
  moved.month = static_cast<uint8_t>(index % 12 + 1);
  moved.day = std::min(date.day, value::days_in_month(moved.year, moved.month));
  return date_response(moved);
}

RuntimeResponse date_year(const FunctionCall& call) {
  const RuntimeValue& argument = call.arguments[0];
  if (is_empty_date_argument(argument)) return integer_response(0);
  value::V7Date date;
  if (!read_date_argument(argument, date)) return make_error_response("date-year-value-invalid");
  return integer_response(date.year);
}

RuntimeResponse period_string(const FunctionCall& call) {
  const uint32_t pivot = two_digit_year_beginning(call.services);
  value::V7Date begin;
  value::V7Date end;
  bool begin_empty = false;
  bool end_empty = false;
  if (!read_period_date(call.arguments[0], pivot, begin, begin_empty))
    return make_error_response("period-string-begin-date-invalid");
  if (!read_period_date(call.arguments[1], pivot, end, end_empty))
    return make_error_response("period-string-end-date-invalid");
  auto dotted = [](const value::V7Date& date, bool empty) {
    return empty ? std::string("00.00.0000") : format_date_dotted(date);
  };
  if (begin_empty || end_empty)
    return text_response(dotted(begin, begin_empty) + " - " + dotted(end, end_empty));
  const uint8_t last_day = value::days_in_month(begin.year, begin.month);
  const bool whole_month =
      begin.day == 1 && end.year == begin.year && end.month == begin.month && end.day == last_day;
  const uint8_t quarter_last = static_cast<uint8_t>((begin.month - 1) / 3 * 3 + 3);
  const bool whole_quarter = begin.day == 1 && (begin.month - 1) % 3 == 0 &&
                             end.year == begin.year && end.month == quarter_last &&
                             end.day == value::days_in_month(end.year, quarter_last);
  if (whole_month || whole_quarter) {
    SpellingTables tables;
    if (call.services.session) {
      std::lock_guard<std::recursive_mutex> lock(call.services.session->mutex);
      tables = call.services.session->functions.spelling;
    } else {
      tables = SpellingTables::built_in();
    }
    const std::string year = format_year_digits(begin.year);
    const std::string& mark = tables.words[spelling_index::year_mark];
    if (whole_month)
      return text_response(
          text::lower_first_letter(tables.words[spelling_index::months + begin.month - 1]) + " " +
          year + " " + mark);
    return text_response(std::to_string((begin.month - 1) / 3 + 1) + " " +
                         text::lower_first_letter(tables.words[spelling_index::quarter]) + " " +
                         year + " " + mark);
  }
  return text_response(format_date_dotted(begin) + " - " + format_date_dotted(end));
}

namespace {

// The journal kind of a standard-interval variant text, or 0.
uint8_t variant_kind(std::string_view text) {
  const std::string folded = text::utf8_fold_case(text);
  auto is = [&](std::string_view russian, std::string_view english) {
    return folded == text::utf8_fold_case(russian) || folded == english;
  };
  if (is("День", "day")) return 6;
  if (is("Месяц", "month")) return 4;
  if (is("Квартал", "quarter")) return 3;
  if (is("Год", "year")) return 2;
  return 0;
}

RuntimeResponse standard_range(const FunctionCall& call, bool lower) {
  auto& state = *call.services.session;
  if (call.arguments.empty()) {
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    return make_value_response(lower ? state.functions.lower_bound : state.functions.upper_bound);
  }
  RuntimeValue variant = call.arguments[0];
  if (!is_standard_interval_variant(variant))
    return make_error_response(lower ? "standard-range-begin-variant-invalid"
                                     : "standard-range-end-variant-invalid");
  JournalIntervalBound bound;
  value::V7Date date;
  if (read_date_argument(variant, date)) {
    bound.kind = 7;
    bound.date = date;
  } else {
    bound.kind = variant_kind(variant.text());
  }
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  (lower ? state.functions.lower_bound : state.functions.upper_bound) = variant;
  (lower ? state.functions.parameters.journal_begin : state.functions.parameters.journal_end) =
      bound;
  return make_value_response(variant);
}

RuntimeResponse accounting_bound(const FunctionCall& call, bool begin) {
  auto& state = *call.services.session;
  value::V7Date working;
  {
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    const RuntimeValue& bound =
        begin ? state.functions.accounting_begin : state.functions.accounting_end;
    value::V7Date date;
    if (read_date_argument(bound, date) && !is_empty_date(date)) return make_value_response(bound);
    working = state.session_date;
  }
  value::V7Date from;
  value::V7Date to;
  std::string error;
  bool found = false;
  if (call.services.accounting_period_source) {
    found = call.services.accounting_period_source(from, to, error);
  } else {
    if (call.services.saved_values_path.empty())
      return make_error_response("accounting-period-unavailable");
    value::SavedValueStore store(utf8_to_utf16(call.services.saved_values_path));
    const value::V7Date today = call.services.clock ? call.services.clock() : working;
    found = read_accounting_period_settings(store, state, today, &error);
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    found = found && read_date_argument(state.functions.accounting_begin, from) &&
            read_date_argument(state.functions.accounting_end, to);
  }
  if (!found || !value::is_valid_date(from) || !value::is_valid_date(to))
    return make_error_response(error.empty() ? "accounting-period-unavailable" : error);
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  state.functions.accounting_begin = make_date_result(from);
  state.functions.accounting_end = make_date_result(to);
  return date_response(begin ? from : to);
}

}  // namespace

bool is_standard_interval_variant(RuntimeValue& value) {
  value::V7Date date;
  if (read_date_argument(value, date)) {
    date.hour = date.minute = date.second = 0;
    value = make_date_result(date);
    return true;
  }
  return value.kind() == runtime_kind::text && value.value_kind() != value::kind::date &&
         variant_kind(value.text()) != 0;
}

RuntimeResponse begin_of_standard_range(const FunctionCall& call) {
  return standard_range(call, true);
}
RuntimeResponse end_of_standard_range(const FunctionCall& call) {
  return standard_range(call, false);
}
RuntimeResponse begin_of_accounting_period(const FunctionCall& call) {
  return accounting_bound(call, true);
}
RuntimeResponse end_of_accounting_period(const FunctionCall& call) {
  return accounting_bound(call, false);
}

RuntimeResponse working_date(const FunctionCall& call) {
  const auto& arguments = call.arguments;
  value::V7Date date;
  if (!arguments.empty() && !read_date_argument(arguments[0], date))
    return make_error_response("working-date-value-invalid");
  int64_t mode = 0;
  if (arguments.size() == 2 && (arguments[1].kind() != runtime_kind::integer ||
                                arguments[1].integer() < 0 || arguments[1].integer() > 2))
    return make_error_response("working-date-change-mode-invalid");
  if (arguments.size() == 2) mode = arguments[1].integer();
  auto& state = *call.services.session;
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  const value::V7Date previous = state.session_date;
  if (!arguments.empty()) {
    state.session_date = date;
    state.functions.parameters.working_date = date;
  }
  if (arguments.size() == 2) {
    state.session_date_mode = mode;
    state.functions.parameters.working_date_change_mode = static_cast<uint64_t>(mode);
  }
  return date_response(previous);
}

}  // namespace pelmora77::module

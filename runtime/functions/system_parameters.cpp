// System parameters: defaults, validation, the standard journal interval and the accounting
// period.
#include "runtime/functions/system_parameters.h"

#include "runtime/functions/text_helpers.h"

namespace pelmora77::module {

namespace {

bool answer(std::string* detail, const char* text, bool result) {
  if (detail) *detail = text;
  return result;
}

value::V7Date day_of(uint16_t year, uint8_t month, uint8_t day) {
  value::V7Date date;
  date.year = year;
  date.month = month;
  date.day = day;
  return date;
}

value::V7Date without_time(value::V7Date date) {
  date.hour = date.minute = date.second = 0;
  return date;
}

// One bound of the standard interval against the working date w.
bool interval_bound(const JournalIntervalBound& bound, const value::V7Date& w, bool upper,
                    value::V7Date& out) {
  const uint8_t quarter_first = static_cast<uint8_t>((w.month - 1) / 3 * 3 + 1);
  switch (bound.kind) {
    case 0:
      out = upper ? day_of(9999, 12, 31) : day_of(1, 1, 1);
      return true;
    case 1:
      return value::add_days_to_date(without_time(w), bound.relative_days, out);
    case 2:
      out = upper ? day_of(w.year, 12, 31) : day_of(w.year, 1, 1);
      return true;
    case 3: {
      const uint8_t last = static_cast<uint8_t>(quarter_first + 2);
      out = upper ? day_of(w.year, last, value::days_in_month(w.year, last))
                  : day_of(w.year, quarter_first, 1);
      return true;
    }
    case 4:
      out = upper ? day_of(w.year, w.month, value::days_in_month(w.year, w.month))
                  : day_of(w.year, w.month, 1);
      return true;
    case 5: {
      const int r = value::day_of_week(w);
      return value::add_days_to_date(without_time(w), upper ? 6 - r : -r, out);
    }
    case 6:
      out = without_time(w);
      return true;
    case 7:
      if (!value::is_valid_date(bound.date)) return false;
      out = without_time(bound.date);
      return true;
    default:
      return false;
  }
}

}  // namespace

SystemParameters make_own_default_system_parameters(const value::V7Date& current_date) {
  SystemParameters parameters;
  parameters.working_date = without_time(current_date);
  parameters.working_date_change_mode = 1;
  parameters.journal_begin.kind = 2;
  parameters.journal_end.kind = 2;
  parameters.accounting.interval_begin = day_of(current_date.year, current_date.month, 1);
  parameters.accounting.interval_end =
      day_of(current_date.year, current_date.month,
             value::days_in_month(current_date.year, current_date.month));
  return parameters;
}

bool validate_system_parameters(const SystemParameters& p, std::string* detail) {
  const bool valid = value::is_valid_date(p.working_date) && p.working_date_change_mode <= 2 &&
                     p.two_digit_year_beginning >= 1 && p.two_digit_year_beginning <= 9900 &&
                     (p.date_year_digits == 2 || p.date_year_digits == 4) &&
                     p.database_poll_seconds >= 1 && p.database_poll_seconds <= 86400 &&
                     p.lock_wait_seconds >= 1 && p.lock_wait_seconds <= 300 &&
                     p.default_object_open_mode <= 1 && p.journal_after_save <= 2 &&
                     p.operation_sum_mode <= 3 && p.accounting.mode <= 4;
  if (!valid) return answer(detail, "system-parameters-value-invalid", false);
  value::V7Date begin;
  value::V7Date end;
  if (!standard_interval(p, &begin, &end, detail)) return false;
  if (!resolve_accounting_period(p.accounting, p, &begin, &end, detail)) return false;
  return answer(detail, "system-parameters-valid", true);
}

bool standard_interval(const JournalIntervalBound (&bounds)[2], const SystemParameters& parameters,
                       value::V7Date* begin, value::V7Date* end, std::string* detail) {
  const value::V7Date& w = parameters.working_date;
  if (!begin || !end || !value::is_valid_date(w))
    return answer(detail, "standard-interval-working-date-invalid", false);
  value::V7Date lower;
  value::V7Date upper;
  if (!interval_bound(bounds[0], w, false, lower) || !interval_bound(bounds[1], w, true, upper) ||
      value::compare_dates(lower, upper) > 0)
    return answer(detail, "standard-interval-value-invalid", false);
  *begin = lower;
  *end = upper;
  return answer(detail, "system-standard-interval", true);
}

bool standard_interval(const SystemParameters& parameters, value::V7Date* begin, value::V7Date* end,
                       std::string* detail) {
  const JournalIntervalBound bounds[2] = {parameters.journal_begin, parameters.journal_end};
  return standard_interval(bounds, parameters, begin, end, detail);
}

bool resolve_accounting_period(const AccountingPeriodSelector& s,
                               const SystemParameters& parameters, value::V7Date* begin_out,
                               value::V7Date* end_out, std::string* detail) {
  const value::V7Date& w = parameters.working_date;
  if (!begin_out || !end_out || !value::is_valid_date(w))
    return answer(detail, "accounting-period-working-date-invalid", false);
  if (s.mode == 4) {
    const value::V7Date begin = without_time(s.interval_begin);
    const value::V7Date end = without_time(s.interval_end);
    if (!value::is_valid_date(begin) || !value::is_valid_date(end) ||
        value::compare_dates(begin, end) > 0)
      return answer(detail, "accounting-period-interval-invalid", false);
    *begin_out = begin;
    *end_out = end;
    return answer(detail, "system-accounting-period", true);
  }
  const uint16_t y = s.from_year != 0 ? s.from_year : w.year;
  if (y < 1 || y > 9999 || s.from_quarter > 4 || s.from_month > 12)
    return answer(detail, "accounting-period-selector-invalid", false);
  if (s.mode > 4) return answer(detail, "accounting-period-mode-invalid", false);
  value::V7Date begin = day_of(y, 1, 1);
  value::V7Date end = day_of(y, 1, 1);
  const uint8_t m = s.from_month != 0 ? s.from_month : w.month;
  switch (s.mode) {
    case 0:
      end = day_of(y, 12, 31);
      break;
    case 1: {
      const uint8_t q =
          s.from_quarter != 0 ? s.from_quarter : static_cast<uint8_t>((w.month - 1) / 3 + 1);
      const uint8_t last = static_cast<uint8_t>(3 * q);
      begin = day_of(y, static_cast<uint8_t>(last - 2), 1);
      end = day_of(y, last, value::days_in_month(y, last));
      break;
    }
    case 2:
      begin = day_of(y, m, 1);
      end = day_of(y, m, value::days_in_month(y, m));
      break;
    default: {
      const uint8_t d = (y == w.year && m == w.month) ? w.day : 1;
      begin = end = day_of(y, m, d);
      break;
    }
  }
  if (s.year_to_date)
    begin = day_of(y, 1, 1);
  else if (s.quarter_to_date)
    begin = day_of(y, static_cast<uint8_t>((begin.month - 1) / 3 * 3 + 1), 1);
  else if (s.month_to_date)
    begin = day_of(y, begin.month, 1);
  *begin_out = begin;
  *end_out = end;
  return answer(detail, "system-accounting-period", true);
}

}  // namespace pelmora77::module

// Calendar arithmetic and the date text forms. Day numbers come from closed formulas and the
// year of a day number from a binary search over 1..9999, so no operation walks day by day.
#include "core/value/dates/calendar_date.h"

#include <array>

namespace pelmora77::value {
namespace {

constexpr int64_t kLastDayNumber = 3'652'058;  // 9999-12-31
constexpr uint16_t kMaxYear = 9999;

constexpr std::array<uint8_t, 12> kMonthLengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_empty_date(const V7Date& date) {
  return date.year == 1 && date.month == 1 && date.day == 1 && date.hour == 0 && date.minute == 0 &&
         date.second == 0;
}

void append_two_digits(std::string& text, unsigned value) {
  text.push_back(static_cast<char>('0' + value / 10 % 10));
  text.push_back(static_cast<char>('0' + value % 10));
}

void append_four_digits(std::string& text, unsigned value) {
  append_two_digits(text, value / 100);
  append_two_digits(text, value % 100);
}

int compare_numbers(unsigned a, unsigned b) {
  if (a < b) return -1;
  return a > b ? 1 : 0;
}

// Largest year whose 1 January is at most day_number (day_number within the calendar range).
uint16_t year_of_day_number(int64_t day_number) {
  uint16_t lower = 1;
  uint16_t upper = kMaxYear;
  while (lower < upper) {
    const uint16_t middle = static_cast<uint16_t>(lower + (upper - lower + 1) / 2);
    if (year_start_day_number(middle) > day_number) {
      upper = static_cast<uint16_t>(middle - 1);
    } else {
      lower = middle;
    }
  }
  return lower;
}

// "D.M.YYYY" and its variants; c is the index of the first ".".
bool parse_dotted_date(const char* bytes, std::size_t length, std::size_t c, V7Date& out,
                       uint32_t century_start) {
  if (c != 1 && c != 2) return false;
  std::size_t b = c + 1;
  while (b < length && bytes[b] != '.') ++b;
  if (b >= length || b <= c + 1 || b > c + 3) return false;
  const std::size_t year_length = length - b - 1;
  if (year_length != 4 && year_length != 2) return false;

  uint32_t day = 0;
  uint32_t month = 0;
  uint32_t year = 0;
  if (!parse_unsigned_digits(bytes, c, day) ||
      !parse_unsigned_digits(bytes + c + 1, b - c - 1, month) ||
      !parse_unsigned_digits(bytes + b + 1, year_length, year)) {
    return false;
  }
  if (year_length == 2) {
    if (century_start < 1 || century_start > 9900) return false;
    year += century_start / 100 * 100;
    if (year < century_start) year += 100;
  }
  // Day and month have at most two digits and the year at most four, so they fit the record.
  V7Date date;
  date.year = static_cast<uint16_t>(year);
  date.month = static_cast<uint8_t>(month);
  date.day = static_cast<uint8_t>(day);
  if (!is_valid_date(date)) return false;
  out = date;
  return true;
}

// "YYYY-MM-DD" without a time.
bool parse_iso_day(const char* bytes, std::size_t length, V7Date& out) {
  if (length != 10 || bytes[4] != '-' || bytes[7] != '-') return false;
  for (std::size_t i = 0; i < 4; ++i) {
    if (!is_digit(bytes[i])) return false;
  }
  V7Date date;
  uint8_t month = 0;
  uint8_t day = 0;
  if (!parse_two_digits(bytes, length, 5, month) || !parse_two_digits(bytes, length, 8, day)) {
    return false;
  }
  uint32_t year = 0;
  parse_unsigned_digits(bytes, 4, year);
  date.year = static_cast<uint16_t>(year);
  date.month = month;
  date.day = day;
  if (!is_valid_date(date)) return false;
  out = date;
  return true;
}

}  // namespace

bool is_leap_year(uint16_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

uint8_t days_in_month(uint16_t year, uint8_t month) {
  if (month < 1 || month > 12) return 0;
  if (month == 2 && is_leap_year(year)) return 29;
  return kMonthLengths[month - 1];
}

bool is_valid_date(const V7Date& date) {
  return date.year >= 1 && date.year <= kMaxYear && date.month >= 1 && date.month <= 12 &&
         date.day >= 1 && date.day <= days_in_month(date.year, date.month) && date.hour <= 23 &&
         date.minute <= 59 && date.second <= 59;
}

int64_t year_start_day_number(uint16_t year) {
  const int64_t y = static_cast<int64_t>(year) - 1;
  return y * 365 + y / 4 - y / 100 + y / 400;
}

int64_t date_day_number(const V7Date& date) {
  int64_t day_number = year_start_day_number(date.year);
  for (uint8_t month = 1; month < date.month && month <= 12; ++month) {
    day_number += days_in_month(date.year, month);
  }
  return day_number + date.day - 1;
}

int compare_dates(const V7Date& a, const V7Date& b) {
  const std::array<std::array<unsigned, 2>, 6> fields = {{{a.year, b.year},
                                                          {a.month, b.month},
                                                          {a.day, b.day},
                                                          {a.hour, b.hour},
                                                          {a.minute, b.minute},
                                                          {a.second, b.second}}};
  for (const auto& pair : fields) {
    const int order = compare_numbers(pair[0], pair[1]);
    if (order != 0) return order;
  }
  return 0;
}

bool date_difference_days(const V7Date& a, const V7Date& b, int64_t& out) {
  if (!is_valid_date(a) || !is_valid_date(b)) return false;
  out = date_day_number(a) - date_day_number(b);
  return true;
}

bool add_days_to_date(const V7Date& date, int64_t days, V7Date& out) {
  if (!is_valid_date(date)) return false;
  const int64_t start = date_day_number(date);
  if (days < -start || days > kLastDayNumber - start) return false;
  const int64_t target = start + days;

  V7Date result = date;
  result.year = year_of_day_number(target);
  int64_t rest = target - year_start_day_number(result.year);
  uint8_t month = 1;
  while (month < 12 && rest >= days_in_month(result.year, month)) {
    rest -= days_in_month(result.year, month);
    ++month;
  }
  result.month = month;
  result.day = static_cast<uint8_t>(rest + 1);
  out = result;
  return true;
}

bool parse_two_digits(const char* bytes, std::size_t length, std::size_t position, uint8_t& out) {
  if (position > length || length - position < 2) return false;
  const char tens = bytes[position];
  const char units = bytes[position + 1];
  if (!is_digit(tens) || !is_digit(units)) return false;
  out = static_cast<uint8_t>((tens - '0') * 10 + (units - '0'));
  return true;
}

bool parse_unsigned_digits(const char* bytes, std::size_t length, uint32_t& out) {
  uint32_t value = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (!is_digit(bytes[i])) return false;
    value = value * 10u + static_cast<uint32_t>(bytes[i] - '0');
  }
  out = value;
  return true;
}

bool parse_date_time(const char* bytes, std::size_t length, V7Date& out) {
  if (length != 19 || bytes[4] != '-' || bytes[7] != '-' || bytes[10] != ' ' || bytes[13] != ':' ||
      bytes[16] != ':') {
    return false;
  }
  uint8_t century = 0;
  uint8_t year_in_century = 0;
  V7Date date;
  if (!parse_two_digits(bytes, length, 0, century) ||
      !parse_two_digits(bytes, length, 2, year_in_century) ||
      !parse_two_digits(bytes, length, 5, date.month) ||
      !parse_two_digits(bytes, length, 8, date.day) ||
      !parse_two_digits(bytes, length, 11, date.hour) ||
      !parse_two_digits(bytes, length, 14, date.minute) ||
      !parse_two_digits(bytes, length, 17, date.second)) {
    return false;
  }
  date.year = static_cast<uint16_t>(century * 100 + year_in_century);
  if (!is_valid_date(date)) return false;
  out = date;
  return true;
}

bool parse_date_text(const char* bytes, std::size_t length, V7Date& out, uint32_t century_start) {
  if (parse_date_time(bytes, length, out)) return true;
  for (std::size_t i = 0; i < length; ++i) {
    if (bytes[i] == '.') return parse_dotted_date(bytes, length, i, out, century_start);
  }
  return parse_iso_day(bytes, length, out);
}

std::string format_date_time(const V7Date& date) {
  if (!is_valid_date(date)) return {};
  std::string text;
  text.reserve(19);
  append_four_digits(text, date.year);
  text.push_back('-');
  append_two_digits(text, date.month);
  text.push_back('-');
  append_two_digits(text, date.day);
  text.push_back(' ');
  append_two_digits(text, date.hour);
  text.push_back(':');
  append_two_digits(text, date.minute);
  text.push_back(':');
  append_two_digits(text, date.second);
  return text;
}

std::string format_date_text(const V7Date& date) {
  if (!is_valid_date(date) || is_empty_date(date)) return {};
  std::string text;
  text.reserve(10);
  append_two_digits(text, date.day);
  text.push_back('.');
  append_two_digits(text, date.month);
  text.push_back('.');
  append_four_digits(text, date.year);
  return text;
}

std::u16string format_iso_date(const SystemTime& time) {
  // Zero parts and parts that would not print as exactly "%04u-%02u-%02u" in 10 characters give
  // the empty text.
  if (time.wYear == 0 || time.wMonth == 0 || time.wDay == 0) return {};
  if (time.wYear > 9999 || time.wMonth > 99 || time.wDay > 99) return {};
  std::string narrow;
  narrow.reserve(10);
  append_four_digits(narrow, time.wYear);
  narrow.push_back('-');
  append_two_digits(narrow, time.wMonth);
  narrow.push_back('-');
  append_two_digits(narrow, time.wDay);
  return std::u16string(narrow.begin(), narrow.end());
}

std::u16string format_v7date_iso(const V7Date& date) {
  SystemTime time;
  time.wYear = date.year;
  time.wMonth = date.month;
  time.wDay = date.day;
  return format_iso_date(time);
}

}  // namespace pelmora77::value

// Calendar date and time of the built-in language: the record, its validity rules, day arithmetic
// on the proleptic Gregorian calendar from 0001-01-01 to 9999-12-31, and the text forms the
// system reads and writes (19-character storage form, 10-character day-first display form, the
// dotted input forms and the ISO date).
//
// Promises: every function is pure, thread-safe and never throws for bad input; parsers and
// computations report failure by a false result or an empty text and leave their output
// untouched. Texts read here are 8-bit ASCII byte strings (callers narrow wide text first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pelmora77::value {

// The default value 0001-01-01 00:00:00 is also the language's empty date.
struct V7Date {
  uint16_t year = 1;
  uint8_t month = 1;
  uint8_t day = 1;
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
};

// The date part of a Windows SYSTEMTIME with the same field names and layout, so that window
// code can hand its SYSTEMTIME over field by field without this portable library including
// <windows.h>.
struct SystemTime {
  uint16_t wYear = 0;
  uint16_t wMonth = 0;
  uint16_t wDayOfWeek = 0;
  uint16_t wDay = 0;
  uint16_t wHour = 0;
  uint16_t wMinute = 0;
  uint16_t wSecond = 0;
  uint16_t wMilliseconds = 0;
};

bool is_leap_year(uint16_t year);
// 0 for month 0 or above 12.
uint8_t days_in_month(uint16_t year, uint8_t month);
// Year 1..9999, month 1..12, day within the month, hour <= 23, minute and second <= 59.
bool is_valid_date(const V7Date& date);

// Day numbers count from 0001-01-01 (day 0); 9999-12-31 is day 3,652,058.
int64_t year_start_day_number(uint16_t year);
// The date is assumed valid.
int64_t date_day_number(const V7Date& date);

// -1, 0 or 1, field by field from the year to the second; no validity test.
int compare_dates(const V7Date& a, const V7Date& b);
// out = day number of a minus day number of b (time of day ignored); false for an invalid date.
bool date_difference_days(const V7Date& a, const V7Date& b, int64_t& out);
// Shifts by whole days keeping the time of day; false when the date is invalid or the result
// would leave 0001-01-01..9999-12-31.
bool add_days_to_date(const V7Date& date, int64_t days, V7Date& out);

// Two ASCII digits at position; false when they are not both there.
bool parse_two_digits(const char* bytes, std::size_t length, std::size_t position, uint8_t& out);
// Every byte an ASCII digit; the value wraps modulo 2^32 like the 32-bit accumulator it is. An
// empty range gives 0.
bool parse_unsigned_digits(const char* bytes, std::size_t length, uint32_t& out);

// Exactly "YYYY-MM-DD hh:mm:ss", a valid date and time.
bool parse_date_time(const char* bytes, std::size_t length, V7Date& out);
// The storage form, D.M.YYYY (day and month of one or two digits, a year of four or two digits,
// two-digit years placed in the hundred years starting at century_start, 1..9900) or
// YYYY-MM-DD. A text with a "." is only ever read as the dotted form.
bool parse_date_text(const char* bytes, std::size_t length, V7Date& out, uint32_t century_start);

// "YYYY-MM-DD hh:mm:ss"; empty for an invalid date. The empty date is formatted as any other.
std::string format_date_time(const V7Date& date);
// "DD.MM.YYYY"; empty for an invalid date and for the empty date 0001-01-01 00:00:00.
std::string format_date_text(const V7Date& date);
// "YYYY-MM-DD" when year, month and day are non-zero and the text is exactly 10 characters;
// empty otherwise. No calendar validity test.
std::u16string format_iso_date(const SystemTime& time);
std::u16string format_v7date_iso(const V7Date& date);

}  // namespace pelmora77::value

#include "core/value/dates/calendar_date.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmora77::value {
namespace {

V7Date make_date(uint16_t year, uint8_t month, uint8_t day, uint8_t hour = 0, uint8_t minute = 0,
                 uint8_t second = 0) {
  V7Date date;
  date.year = year;
  date.month = month;
  date.day = day;
  date.hour = hour;
  date.minute = minute;
  date.second = second;
  return date;
}

// A recognisable value that a failed call must leave in place.
const V7Date kUntouched = make_date(1234, 5, 6, 7, 8, 9);

bool same_date(const V7Date& a, const V7Date& b) { return compare_dates(a, b) == 0; }

TEST(CalendarDate, DefaultIsTheEmptyDate) {
  const V7Date date;
  EXPECT_TRUE(same_date(date, make_date(1, 1, 1)));
  EXPECT_TRUE(is_valid_date(date));
  EXPECT_EQ(format_date_time(date), "0001-01-01 00:00:00");
  EXPECT_EQ(format_date_text(date), "");
}

TEST(CalendarDate, Validity) {
  struct Case {
    V7Date date;
    bool valid;
  };
  const std::vector<Case> cases = {
      {make_date(1900, 2, 29), false},
      {make_date(2000, 2, 29), true},
      {make_date(2024, 2, 29), true},
      {make_date(2023, 2, 29), false},
      {make_date(2024, 4, 31), false},
      {make_date(2024, 12, 31), true},
      {make_date(0, 1, 1), false},
      {make_date(10000, 1, 1), false},
      {make_date(2024, 0, 1), false},
      {make_date(2024, 13, 1), false},
      {make_date(2024, 1, 0), false},
      {make_date(2024, 1, 1, 24), false},
      {make_date(2024, 1, 1, 23, 60), false},
      {make_date(2024, 1, 1, 23, 59, 60), false},
      {make_date(9999, 12, 31, 23, 59, 59), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_valid_date(c.date), c.valid)
        << c.date.year << "-" << int(c.date.month) << "-" << int(c.date.day) << " "
        << int(c.date.hour) << ":" << int(c.date.minute) << ":" << int(c.date.second);
  }
  EXPECT_EQ(days_in_month(2024, 0), 0);
  EXPECT_EQ(days_in_month(2024, 13), 0);
  EXPECT_EQ(days_in_month(2024, 2), 29);
  EXPECT_EQ(days_in_month(2100, 2), 28);
}

TEST(CalendarDate, DayNumbers) {
  EXPECT_EQ(date_day_number(make_date(1, 1, 1)), 0);
  EXPECT_EQ(date_day_number(make_date(9999, 12, 31)), 3'652'058);
  EXPECT_EQ(date_day_number(make_date(9999, 1, 1)), 3'651'694);
  EXPECT_EQ(year_start_day_number(9999), 3'651'694);
  // 1970-01-01 is 719,162 days after 0001-01-01 in the proleptic Gregorian calendar.
  EXPECT_EQ(date_day_number(make_date(1970, 1, 1)), 719'162);

  int64_t difference = 0;
  ASSERT_TRUE(
      date_difference_days(make_date(2024, 3, 1, 23), make_date(2024, 2, 28, 1), difference));
  EXPECT_EQ(difference, 2);
  ASSERT_TRUE(date_difference_days(make_date(2023, 1, 1), make_date(2024, 1, 1), difference));
  EXPECT_EQ(difference, -365);
  difference = 77;
  EXPECT_FALSE(date_difference_days(make_date(2023, 2, 29), make_date(2024, 1, 1), difference));
  EXPECT_EQ(difference, 77);
}

TEST(CalendarDate, Ordering) {
  EXPECT_EQ(compare_dates(make_date(2024, 1, 1), make_date(2024, 1, 1)), 0);
  EXPECT_EQ(compare_dates(make_date(2023, 12, 31, 23, 59, 59), make_date(2024, 1, 1)), -1);
  EXPECT_EQ(compare_dates(make_date(2024, 1, 1, 0, 0, 1), make_date(2024, 1, 1)), 1);
  EXPECT_EQ(compare_dates(make_date(2024, 2, 1), make_date(2024, 1, 31)), 1);
}

TEST(CalendarDate, ShiftByDays) {
  struct Case {
    V7Date from;
    int64_t days;
    bool ok;
    V7Date expected;
  };
  const std::vector<Case> cases = {
      {make_date(9999, 12, 31), 1, false, {}},
      {make_date(1, 1, 1), -1, false, {}},
      {make_date(9999, 12, 31, 13, 14, 15), -3'652'058, true, make_date(1, 1, 1, 13, 14, 15)},
      {make_date(1, 1, 1), 3'652'058, true, make_date(9999, 12, 31)},
      {make_date(2024, 2, 28, 10, 30, 5), 1, true, make_date(2024, 2, 29, 10, 30, 5)},
      {make_date(2024, 2, 28), 2, true, make_date(2024, 3, 1)},
      {make_date(2023, 2, 28), 1, true, make_date(2023, 3, 1)},
      {make_date(2024, 12, 31), 1, true, make_date(2025, 1, 1)},
      {make_date(2000, 3, 1), -1, true, make_date(2000, 2, 29)},
      {make_date(2024, 1, 1), 0, true, make_date(2024, 1, 1)},
      {make_date(2024, 1, 1), INT64_MAX, false, {}},
      {make_date(2024, 1, 1), INT64_MIN, false, {}},
      {make_date(2024, 2, 30), 1, false, {}},
  };
  for (const Case& c : cases) {
    V7Date out = kUntouched;
    EXPECT_EQ(add_days_to_date(c.from, c.days, out), c.ok)
        << format_date_time(c.from) << " " << c.days;
    EXPECT_EQ(format_date_time(out), format_date_time(c.ok ? c.expected : kUntouched));
  }
}

TEST(CalendarDate, ShiftRoundTripsThroughDayNumbers) {
  // Walks the whole range in steps of a prime so every month length and leap rule is crossed.
  const V7Date start = make_date(1, 1, 1, 12);
  for (int64_t n = 0; n <= 3'652'058; n += 997) {
    V7Date date;
    ASSERT_TRUE(add_days_to_date(start, n, date)) << n;
    ASSERT_TRUE(is_valid_date(date)) << n;
    ASSERT_EQ(date_day_number(date), n);
    ASSERT_EQ(date.hour, 12);
  }
}

TEST(CalendarDate, DigitHelpers) {
  uint8_t two = 99;
  EXPECT_TRUE(parse_two_digits("x07", 3, 1, two));
  EXPECT_EQ(two, 7);
  two = 99;
  EXPECT_FALSE(parse_two_digits("x07", 3, 2, two));
  EXPECT_FALSE(parse_two_digits("x07", 3, SIZE_MAX, two));
  EXPECT_FALSE(parse_two_digits("x0a", 3, 1, two));
  EXPECT_EQ(two, 99);

  uint32_t number = 5;
  EXPECT_TRUE(parse_unsigned_digits("0042", 4, number));
  EXPECT_EQ(number, 42u);
  EXPECT_TRUE(parse_unsigned_digits("", 0, number));
  EXPECT_EQ(number, 0u);
  number = 5;
  EXPECT_FALSE(parse_unsigned_digits("12a", 3, number));
  EXPECT_EQ(number, 5u);
  // The 32-bit accumulator wraps; callers bound the length themselves.
  EXPECT_TRUE(parse_unsigned_digits("4294967296", 10, number));
  EXPECT_EQ(number, 0u);
}

TEST(CalendarDate, StorageForm) {
  struct Case {
    std::string text;
    bool ok;
    V7Date expected;
  };
  const std::vector<Case> cases = {
      {"2024-01-05 13:04:59", true, make_date(2024, 1, 5, 13, 4, 59)},
      {"0001-01-01 00:00:00", true, make_date(1, 1, 1)},
      {"9999-12-31 23:59:59", true, make_date(9999, 12, 31, 23, 59, 59)},
      {"2024-1-05 00:00:00", false, {}},
      {"2024-02-30 00:00:00", false, {}},
      {"2024-01-05 24:00:00", false, {}},
      {"2024-01-05 23:60:00", false, {}},
      {" 2024-01-05 00:00:00", false, {}},
      {"2024-01-05 00:00:00 ", false, {}},
      {"0000-01-05 00:00:00", false, {}},
      {"2024/01/05 00:00:00", false, {}},
      {"2024-01-05T00:00:00", false, {}},
      {"2a24-01-05 00:00:00", false, {}},
      {"2024-01-05", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    V7Date out = kUntouched;
    EXPECT_EQ(parse_date_time(c.text.data(), c.text.size(), out), c.ok) << c.text;
    EXPECT_EQ(format_date_time(out), format_date_time(c.ok ? c.expected : kUntouched)) << c.text;
  }
}

TEST(CalendarDate, InputForms) {
  struct Case {
    std::string text;
    uint32_t century_start;
    bool ok;
    V7Date expected;
  };
  const std::vector<Case> cases = {
      {"5.1.24", 1950, true, make_date(2024, 1, 5)},
      {"5.1.50", 1950, true, make_date(1950, 1, 5)},
      {"5.1.49", 1950, true, make_date(2049, 1, 5)},
      {"05.01.2024", 1950, true, make_date(2024, 1, 5)},
      {"5.01.2024", 1950, true, make_date(2024, 1, 5)},
      {"05.1.2024", 1950, true, make_date(2024, 1, 5)},
      {"2024-01-05", 1950, true, make_date(2024, 1, 5)},
      {"2024-01-05 10:11:12", 1950, true, make_date(2024, 1, 5, 10, 11, 12)},
      {"31.12.99", 9900, true, make_date(9999, 12, 31)},
      {"1.1.00", 1, true, make_date(100, 1, 1)},
      {"29.02.00", 1950, true, make_date(2000, 2, 29)},
      {"005.01.2024", 1950, false, {}},
      {"5.001.2024", 1950, false, {}},
      {"5.1.024", 1950, false, {}},
      {"5.1.2024.", 1950, false, {}},
      {"5..2024", 1950, false, {}},
      {"5.1", 1950, false, {}},
      {".5.1.2024", 1950, false, {}},
      {"5.1.20.4", 1950, false, {}},
      {"a.1.2024", 1950, false, {}},
      {"+5.1.2024", 1950, false, {}},
      {"30.02.2024", 1950, false, {}},
      {"5.13.2024", 1950, false, {}},
      {"0.1.2024", 1950, false, {}},
      {"5.1.0000", 1950, false, {}},
      // A dotted text is never tried as another form, even one whose tail would parse.
      {"2024-01-05.", 1950, false, {}},
      {"5.1.24", 9901, false, {}},
      {"5.1.24", 0, false, {}},
      {"5.1.2024", 9901, true, make_date(2024, 1, 5)},
      {"5.1.2024", 0, true, make_date(2024, 1, 5)},
      {"2024-1-05", 1950, false, {}},
      {"2024-13-05", 1950, false, {}},
      {"2024-01-5 ", 1950, false, {}},
      {"20240105", 1950, false, {}},
      {"", 1950, false, {}},
  };
  for (const Case& c : cases) {
    V7Date out = kUntouched;
    EXPECT_EQ(parse_date_text(c.text.data(), c.text.size(), out, c.century_start), c.ok)
        << c.text << " / " << c.century_start;
    EXPECT_EQ(format_date_time(out), format_date_time(c.ok ? c.expected : kUntouched)) << c.text;
  }
}

TEST(CalendarDate, TextForms) {
  EXPECT_EQ(format_date_time(make_date(987, 6, 5, 4, 3, 2)), "0987-06-05 04:03:02");
  EXPECT_EQ(format_date_time(make_date(2024, 2, 30)), "");
  EXPECT_EQ(format_date_text(make_date(2024, 1, 5, 13)), "05.01.2024");
  EXPECT_EQ(format_date_text(make_date(1, 1, 1)), "");
  EXPECT_EQ(format_date_text(make_date(1, 1, 1, 0, 0, 1)), "01.01.0001");
  EXPECT_EQ(format_date_text(make_date(2024, 1, 5, 25)), "");
}

TEST(CalendarDate, IsoForm) {
  struct Case {
    uint16_t year, month, day;
    std::u16string expected;
  };
  const std::vector<Case> cases = {
      {2024, 1, 5, u"2024-01-05"},
      {1, 1, 1, u"0001-01-01"},
      {9999, 12, 31, u"9999-12-31"},
      {2024, 0, 5, u""},
      {0, 1, 5, u""},
      {2024, 1, 0, u""},
      {10000, 1, 1, u""},
      {2024, 1, 100, u""},
      {2024, 100, 1, u""},
      // No calendar test: the parts are only written out.
      {2024, 13, 99, u"2024-13-99"},
  };
  for (const Case& c : cases) {
    SystemTime time;
    time.wYear = c.year;
    time.wMonth = c.month;
    time.wDay = c.day;
    time.wHour = 23;
    EXPECT_EQ(format_iso_date(time), c.expected) << c.year << "-" << c.month << "-" << c.day;
  }
  EXPECT_EQ(format_v7date_iso(make_date(2024, 2, 29, 10)), u"2024-02-29");
  EXPECT_EQ(format_v7date_iso(make_date(2024, 0, 29)), u"");
}

}  // namespace
}  // namespace pelmora77::value

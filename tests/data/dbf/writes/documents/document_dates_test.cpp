// Document time and date texts: the journal's base-36 time of day and the day after a date,
// which is how a document write tells a valid date.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/value/applied/v7_value.h"
#include "data/dbf/writes/documents/document_dates.h"

namespace pelmora77::data {
namespace {

value::V7Value time_text_value(const std::u16string& text) {
  value::V7Value value;
  value.kind = value::kind::string;
  value.text = text;
  return value;
}

TEST(DocumentDatesTest, TimesOfDayBecomeSixBase36Characters) {
  struct Case {
    std::u16string text;
    std::optional<std::string> stored;
  };
  const Case cases[] = {
      {u"12:00:00", "7579C0"},  // 432,000,000 ten-thousandths
      {u"00:00:00", "     0"},     {u"23.59.59", "EAEAY8"},     {u"00:00:01", "   7PS"},
      {u"24:00:00", std::nullopt}, {u"12:60:00", std::nullopt}, {u"12:00:60", std::nullopt},
      {u"12-00-00", std::nullopt}, {u"1:00:00", std::nullopt},  {u"12:0a:00", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encode_document_time(time_text_value(c.text)), c.stored)
        << std::string(c.text.begin(), c.text.end());
  }
  value::V7Value date;
  date.kind = value::kind::date;
  date.date = u"2026-03-01 12:00:00";
  EXPECT_EQ(encode_document_time(date), "7579C0");
}

TEST(DocumentDatesTest, TheDayAfterAValidDateAndNothingForAnInvalidOne) {
  struct Case {
    std::u16string date;
    std::u16string next;
  };
  const Case cases[] = {
      {u"2024-02-28", u"20240229"}, {u"2024-02-29", u"20240301"}, {u"2023-02-28", u"20230301"},
      {u"2023-02-29", u""},         {u"2100-02-29", u""},         {u"2000-02-29", u"20000301"},
      {u"2025-12-31", u"20260101"}, {u"9999-12-31", u""},         {u"0000-01-01", u""},
      {u"2025-13-01", u""},         {u"2025-04-31", u""},         {u"2025-04-00", u""},
      {u"2025/04/01", u""},         {u"2025-4-1", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(next_calendar_day(c.date), c.next) << std::string(c.date.begin(), c.date.end());
  }
  EXPECT_EQ(compact_iso_date(u"2026-03-01 10:00:00"), u"20260301");
  EXPECT_EQ(compact_iso_date(u"2026-3-01"), u"");
}

}  // namespace
}  // namespace pelmora77::data

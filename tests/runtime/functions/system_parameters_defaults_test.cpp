// What a user sees when nothing was saved: the defaults of the system parameters record, which
// the launcher and the language session share.
#include <gtest/gtest.h>

#include "runtime/functions/system_parameters.h"

namespace pelmora77::module {
namespace {

bool is_empty_calendar_date(const value::V7Date& d) {
  return d.year == 1 && d.month == 1 && d.day == 1 && d.hour == 0 && d.minute == 0 && d.second == 0;
}

TEST(RecordDefaults, SystemParameters) {
  const SystemParameters p;
  EXPECT_TRUE(is_empty_calendar_date(p.working_date));
  EXPECT_EQ(p.working_date_change_mode, 0u);
  EXPECT_EQ(p.two_digit_year_beginning, 1966);
  EXPECT_EQ(p.date_year_digits, 4);
  EXPECT_TRUE(p.date_input_auto_advance);
  EXPECT_TRUE(p.formula_calculator);
  EXPECT_FALSE(p.disable_grouping || p.lock_catalogs_and_constants ||
               p.insert_document_row_after_active);
  EXPECT_EQ(p.database_poll_seconds, 10u);
  EXPECT_EQ(p.lock_wait_seconds, 15u);
  EXPECT_EQ(p.default_object_open_mode, 0);
  for (const JournalIntervalBound& bound : {p.journal_begin, p.journal_end}) {
    EXPECT_EQ(bound.kind, 4);
    EXPECT_EQ(bound.relative_days, 0);
    EXPECT_TRUE(is_empty_calendar_date(bound.date));
  }
  EXPECT_FALSE(p.journal_single_subordinate || p.journal_go_to_end);
  EXPECT_EQ(p.journal_after_save, 0);
  EXPECT_EQ(p.operation_sum_mode, 0);
  EXPECT_TRUE(p.copy_date && p.copy_sum && p.copy_currency && p.copy_header && p.copy_postings &&
              p.copy_validate && p.copy_price_and_rate);
  EXPECT_FALSE(p.copy_new_posting || p.copy_auto_copy);
  EXPECT_EQ(p.accounting.mode, 2);
  EXPECT_EQ(p.accounting.from_year, 0);
  EXPECT_EQ(p.accounting.from_quarter + p.accounting.from_month, 0);
  EXPECT_FALSE(p.accounting.year_to_date || p.accounting.quarter_to_date ||
               p.accounting.month_to_date);
  EXPECT_TRUE(is_empty_calendar_date(p.accounting.interval_begin));
  EXPECT_TRUE(is_empty_calendar_date(p.accounting.interval_end));
}

}  // namespace
}  // namespace pelmora77::module

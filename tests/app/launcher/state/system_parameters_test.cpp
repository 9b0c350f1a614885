// What a user sees when nothing was saved: the defaults of the system parameters.
#include "app/launcher/state/system_parameters.h"

#include <gtest/gtest.h>

namespace pelmora77 {
namespace {

bool is_empty_date(const value::V7Date& d) {
  return d.year == 1 && d.month == 1 && d.day == 1 && d.hour == 0 && d.minute == 0 && d.second == 0;
}

TEST(RecordDefaults, SystemParameters) {
  const SystemParameters p;
  EXPECT_TRUE(is_empty_date(p.working_date));
  EXPECT_EQ(p.working_date_change_mode, 0);
  EXPECT_EQ(p.unsaved_working_date_value, 0);
  EXPECT_EQ(p.two_digit_year_beginning, 1966);
  EXPECT_EQ(p.date_year_digits, 4);
  EXPECT_TRUE(p.date_input_auto_advance);
  EXPECT_TRUE(p.formula_calculator);
  EXPECT_FALSE(p.disable_grouping || p.lock_catalogs_and_constants ||
               p.insert_document_row_after_active);
  EXPECT_EQ(p.database_poll_seconds, 10);
  EXPECT_EQ(p.lock_wait_seconds, 15);
  EXPECT_EQ(p.default_object_open_mode, 0);
  for (const PeriodBound& bound : {p.journal_begin, p.journal_end}) {
    EXPECT_EQ(bound.kind, 4);
    EXPECT_EQ(bound.value, 0);
    EXPECT_TRUE(is_empty_date(bound.date));
  }
  EXPECT_FALSE(p.journal_single_subordinate || p.journal_go_to_end || p.journal_after_save);
  EXPECT_EQ(p.operation_sum_mode, 0);
  EXPECT_TRUE(p.operation_copy_date && p.operation_copy_sum && p.operation_copy_currency &&
              p.operation_copy_header && p.operation_copy_postings && p.operation_copy_validate &&
              p.operation_copy_price_and_rate);
  EXPECT_FALSE(p.operation_copy_new_posting || p.operation_copy_auto_copy);
  EXPECT_EQ(p.accounting_mode, 2);
  EXPECT_EQ(p.accounting_from_year, 0);
  EXPECT_EQ(p.accounting_from_quarter + p.accounting_from_month, 0);
  EXPECT_FALSE(p.accounting_year_to_date || p.accounting_quarter_to_date ||
               p.accounting_month_to_date);
  EXPECT_TRUE(is_empty_date(p.accounting_interval_begin));
  EXPECT_TRUE(is_empty_date(p.accounting_interval_end));
}

}  // namespace
}  // namespace pelmora77

#include "data/dbf/writes/totals/totals_index_batch.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/data/dbf/writes/totals/totals_table_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using test::TempDir;
using test::wide;
using test::totals_tables::totals_record;

std::unique_ptr<own_document_storage::Image> system_image(const TempDir& dir,
                                                          const std::string& accdate) {
  test::DbfSpec spec;
  spec.fields = {{"ACCDATE", 'D', 8}};
  if (!accdate.empty()) spec.rows.push_back({false, {accdate}});
  test::write_dbf(dir / "1SSYSTEM.DBF", spec);
  return own_document_storage::parse_dbf_record_layout(wide(dir / "1SSYSTEM.DBF"));
}

value::Decimal decimal(const std::string& text) {
  value::Decimal number;
  EXPECT_TRUE(value::parse_decimal(text.data(), text.size(), number));
  return number;
}

TEST(EntryCalendar, QuartersUpToTheHorizonOnceADate) {
  TempDir dir;
  auto system = system_image(dir, "20240701");
  EntryCalendarCache cache;
  struct Case {
    std::string date;
    std::vector<std::string> periods;
    uint32_t month;
  };
  const Case cases[] = {
      {"20240515", {"20240401", "20240701"}, 1},
      {"20240930", {"20240701"}, 2},
      {"20231001", {"20231001", "20240101", "20240401", "20240701"}, 0},
      {"20241001", {}, 0},  // past the horizon
  };
  for (const Case& c : cases) {
    const PreparedEntryCalendar* calendar = prepared_entry_calendar(*system, c.date, cache);
    EXPECT_EQ(calendar->periods, c.periods) << c.date;
    EXPECT_EQ(calendar->in_horizon, !c.periods.empty()) << c.date;
    EXPECT_EQ(calendar->month_in_quarter, c.month) << c.date;
    EXPECT_EQ(prepared_entry_calendar(*system, c.date, cache), calendar);
  }
  EXPECT_EQ(test::error_of([&] { prepared_entry_calendar(*system, "2024051", cache); }),
            "accounting entry date is not D8");
  EXPECT_EQ(test::error_of([&] { prepared_entry_calendar(*system, "20241315", cache); }),
            "accounting entry month is invalid");
  TempDir empty;
  auto no_rows = system_image(empty, "");
  EXPECT_EQ(test::error_of([&] { prepared_entry_calendar(*no_rows, "20240101", cache); }),
            "1SSYSTEM is empty");
}

PreparedPostingSide side(const std::string& account, bool quantity, const std::string& flag0) {
  PreparedPostingSide prepared;
  prepared.account = test::totals_tables::right_in(account, 9);
  prepared.quantity = quantity;
  prepared.subconto_kinds = {"  12", "   0", "   0"};
  prepared.subconto_values = {test::totals_tables::right_in("1ABC", 13), std::string(13, ' '),
                              std::string(13, ' ')};
  prepared.subconto_flags = {flag0, "0", "0"};
  return prepared;
}

TEST(PostingSideTotals, KindsPerPeriodSharedByEqualKeys) {
  PreparedEntryCalendar calendar;
  calendar.periods = {"20240401", "20240701"};
  calendar.first_period = "20240401";
  calendar.in_horizon = true;
  AccountingTotalsIndexBatch batch;
  const PostingSideTotals flagged = expand_posting_side_totals(side("A41", false, "1"), calendar,
                                                               decimal("100"), decimal("5"), batch);
  EXPECT_EQ(flagged.ranges, (std::array<uint32_t, 6>{0, 2, 3, 5, 5, 5}));
  ASSERT_EQ(batch.rows.size(), 5u);
  const AccountingTotalsRow& first = batch.rows[0].row;
  EXPECT_EQ(first.kind, "1");
  EXPECT_EQ(first.subconto_values[0], std::string(13, ' '));  // flagged slots are blanked
  EXPECT_EQ(first.flags, "0");
  EXPECT_EQ(batch.rows[2].row.kind, "7");
  EXPECT_EQ(batch.rows[2].row.date, "20240401");
  EXPECT_EQ(batch.rows[2].row.subconto_values[0], flagged.side.subconto_values[0]);
  EXPECT_EQ(batch.rows[3].row.subconto_kinds[0], "   0");

  const PostingSideTotals again = expand_posting_side_totals(side("A41", false, "1"), calendar,
                                                             decimal("-3"), decimal("0"), batch);
  EXPECT_EQ(again.row_indices, flagged.row_indices);
  EXPECT_EQ(batch.rows.size(), 5u);

  const PostingSideTotals quantity = expand_posting_side_totals(
      side("A43", true, "0"), calendar, decimal("0.00"), decimal("2"), batch);
  EXPECT_EQ(quantity.ranges, (std::array<uint32_t, 6>{0, 0, 0, 0, 2, 2}));
  EXPECT_EQ(batch.rows[quantity.row_indices[0]].row.kind, "3");
  EXPECT_EQ(batch.rows[quantity.row_indices[0]].row.flags, "2");
  EXPECT_TRUE(
      expand_posting_side_totals(side("0", true, "0"), calendar, decimal("1"), decimal("1"), batch)
          .row_indices.empty());
  calendar.in_horizon = false;
  EXPECT_TRUE(expand_posting_side_totals(side("A41", true, "0"), calendar, decimal("1"),
                                         decimal("1"), batch)
                  .row_indices.empty());
}

TEST(TotalsIndexBatch, FindsLiveRowsAndFreeRowsWithAndWithoutTheIndex) {
  for (const bool with_index : {true, false}) {
    TempDir dir;
    test::totals_tables::write_totals_table(dir.path(),
                                            {{"20240101", "A41", "1ABC", "100.00"},
                                             {"20240101", "A41", "2DEF", "500.00", true},
                                             {"20240101", "A60", "1ABC", "7.00"},
                                             {"20240101", "A61", "1ABC", "0.00", true}},
                                            with_index);
    auto totals = own_document_storage::parse_dbf_record_layout(wide(dir / "1SBKTTL.DBF"));
    AccountingTotalsIndexBatch batch;
    add_totals_row_request(batch, totals_record("20240101", "A60", "1ABC"));
    add_totals_row_request(batch, totals_record("20240101", "A41", "2DEF"));  // deleted row only
    add_totals_row_request(batch, totals_record("20240101", "A41", "1ABC"));
    accounting_totals_index_batch(*totals, batch);
    EXPECT_TRUE(batch.resolved);
    EXPECT_EQ(batch.rows[0].found_row, std::optional<uint32_t>(2u)) << with_index;
    EXPECT_EQ(batch.rows[1].found_row, std::nullopt) << with_index;
    EXPECT_EQ(batch.rows[2].found_row, std::optional<uint32_t>(0u)) << with_index;
    // Through the index only as many free rows as requests are missing.
    const std::vector<uint32_t> free_rows =
        with_index ? std::vector<uint32_t>{1} : std::vector<uint32_t>{1, 3};
    EXPECT_EQ(batch.free_rows, free_rows) << with_index;
    batch.rows[0].found_row.reset();
    accounting_totals_index_batch(*totals, batch);  // resolved: nothing changes
    EXPECT_EQ(batch.rows[0].found_row, std::nullopt);

    AccountingTotalsIndexBatch conflict;
    AccountingTotalsRow other_kind = totals_record("20240101", "A60", "1ABC");
    other_kind.subconto_kinds[0] = "  13";
    add_totals_row_request(conflict, other_kind);
    EXPECT_THROW(accounting_totals_index_batch(*totals, conflict), std::runtime_error);
  }
}

TEST(PostingTotalsHelpers, NamesIdsHashesAndTexts) {
  EXPECT_EQ(posting_field_name(0), u"сумма");
  EXPECT_EQ(posting_field_name(9), u"номерстрокидокумента");
  application::AccountingDefinition accounting;
  application::MetadataParameter twelve;
  twelve.id = u"12";
  twelve.name = u"Склад";
  application::MetadataParameter broken;
  broken.id = u"1x";
  broken.name = u"Плохой";
  accounting.posting_attributes = {twelve, broken};
  const std::u16string name = u"Склад";
  EXPECT_EQ(decode_accounting_posting_field(accounting, name.data(), name.size()),
            std::optional<std::string>("SP12"));
  EXPECT_EQ(decode_accounting_posting_field(accounting, u"Нет", 3), std::nullopt);
  EXPECT_THROW(decode_accounting_posting_field(accounting, u"Плохой", 6), std::runtime_error);
  EXPECT_EQ(hash_three_numbers(1, 2, 3), 152193801u);
  std::string narrow;
  EXPECT_FALSE(narrow_ascii(u"abЖ", 3, narrow));
  EXPECT_EQ(narrow, "ab");
  EXPECT_TRUE(narrow_ascii(u"ok", 2, narrow));
  EXPECT_EQ(widen_bytes("\xC6z", 2), std::u16string(u"\u00C6z"));
}

}  // namespace
}  // namespace pelmora77::data

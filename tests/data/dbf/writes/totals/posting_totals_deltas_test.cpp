#include "data/dbf/writes/totals/posting_totals_deltas.h"

#include <gtest/gtest.h>

#include "tests/data/dbf/writes/totals/totals_table_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using own_document_storage::Image;
using test::TempDir;
using test::wide;
using test::totals_tables::right_in;

struct EntryRow {
  std::string date;
  std::string active;
  std::string sum;
  std::string debit;
  std::string credit;
};

// 1SSYSTEM with totals up to October 2024; a chart where A41 keeps quantity and its first
// subconto for turnovers only and A60 keeps neither; the posting rows given.
struct PostingBase {
  explicit PostingBase(const std::vector<EntryRow>& rows) {
    test::DbfSpec system_spec;
    system_spec.fields = {{"ACCDATE", 'D', 8}};
    system_spec.rows.push_back({false, {"20241001"}});
    test::write_dbf(dir / "1SSYSTEM.DBF", system_spec);
    test::DbfSpec chart_spec;
    chart_spec.fields = {{"ID", 'C', 9},   {"SCHV", 'N', 1}, {"SCHKOL", 'N', 1},
                         {"SC0", 'C', 4},  {"SC1", 'C', 4},  {"SC2", 'C', 4},
                         {"OSC0", 'C', 1}, {"OSC1", 'C', 1}, {"OSC2", 'C', 1}};
    chart_spec.rows.push_back(
        {false, {right_in("A41", 9), "0", "1", "  12", "   0", "   0", "1", "0", "0"}});
    chart_spec.rows.push_back(
        {false, {right_in("A60", 9), "0", "0", "   0", "   0", "   0", "0", "0", "0"}});
    test::write_dbf(dir / "1SACCS.DBF", chart_spec);
    test::DbfSpec entry_spec;
    entry_spec.fields = {{"DATE", 'D', 8},       {"ACTIVE", 'C', 1},  {"SUM", 'N', 15, 2},
                         {"AMOUNT", 'N', 15, 3}, {"DTFLAGS", 'C', 1}, {"KTFLAGS", 'C', 1},
                         {"ACCDTID", 'C', 9},    {"DTSC0", 'C', 13},  {"DTSC1", 'C', 13},
                         {"DTSC2", 'C', 13},     {"ACCKTID", 'C', 9}, {"KTSC0", 'C', 13},
                         {"KTSC1", 'C', 13},     {"KTSC2", 'C', 13}};
    for (const EntryRow& row : rows) {
      entry_spec.rows.push_back(
          {false,
           {row.date, row.active, row.sum, "2.000", "1", "0", right_in(row.debit, 9),
            right_in("1ABC", 13), "", "", right_in(row.credit, 9), "", "", ""}});
    }
    test::write_dbf(dir / "1SENTRY.DBF", entry_spec);
    system = own_document_storage::parse_dbf_record_layout(wide(dir / "1SSYSTEM.DBF"));
    chart = own_document_storage::parse_dbf_record_layout(wide(dir / "1SACCS.DBF"));
    entries = own_document_storage::parse_dbf_record_layout(wide(dir / "1SENTRY.DBF"));
  }
  TempDir dir;
  std::unique_ptr<Image> system;
  std::unique_ptr<Image> chart;
  std::unique_ptr<Image> entries;
  AccountingTotalsIndexBatch batch;
  EntryCalendarCache calendars;
};

TEST(PostingTotalsDeltas, OldPostingsGiveInverseChangesWithinTheHorizon) {
  PostingBase base({{"20240515", " ", "100.00", "A41", "A60"},
                    {"20250101", " ", "5.00", "A41", "A60"},  // past the horizon
                    {"20240515", " ", "0.00", "0", "0"}});    // moves nothing
  const std::vector<AccountingTotalsDelta> deltas = collect_old_posting_totals(
      *base.entries, *base.system, *base.chart, {0, 1, 2}, base.batch, base.calendars);
  ASSERT_EQ(deltas.size(), 1u);
  const AccountingTotalsDelta& delta = deltas[0];
  EXPECT_TRUE(delta.sum.negative);
  EXPECT_TRUE(delta.amount.negative);
  EXPECT_EQ(delta.debit_flags, "1");
  EXPECT_EQ(delta.calendar->periods.size(), 3u);
  // Quantity account with a turnover-only subconto: "1", "7", "4", "3", "9".
  EXPECT_EQ(delta.debit.ranges, (std::array<uint32_t, 6>{0, 3, 4, 7, 10, 11}));
  EXPECT_EQ(delta.credit.ranges, (std::array<uint32_t, 6>{0, 3, 3, 6, 6, 6}));
  EXPECT_EQ(delta.debit.side.subconto_flags[0], "1");
}

TEST(PostingTotalsDeltas, ToggledPostingsFollowTheirActiveMarker) {
  PostingBase base({{"20240515", " ", "100.00", "A41", "A60"},
                    {"20250101", " ", "5.00", "A41", "A60"},
                    {"20240515", "*", "7.00", "A60", "A41"}});
  const AccountLayouts& accounts = *account_layouts(*base.chart);
  const std::vector<ToggledTotalsDelta> off = collect_toggled_posting_totals(
      *base.entries, *base.system, {0, 1, 2}, false, accounts, base.batch, base.calendars);
  ASSERT_EQ(off.size(), 2u);
  EXPECT_EQ(off[0].row, 0u);
  EXPECT_TRUE(off[0].delta.sum.negative);
  EXPECT_EQ(off[1].row, 1u);
  EXPECT_FALSE(off[1].delta.sum.negative);  // out of the horizon: signs kept, no rows
  EXPECT_TRUE(off[1].delta.debit.row_indices.empty());
  const std::vector<ToggledTotalsDelta> on = collect_toggled_posting_totals(
      *base.entries, *base.system, {0, 1, 2}, true, accounts, base.batch, base.calendars);
  ASSERT_EQ(on.size(), 1u);
  EXPECT_EQ(on[0].row, 2u);
  EXPECT_FALSE(on[0].delta.sum.negative);
}

TEST(PostingTotalsDeltas, BrokenRowsStopTheCollection) {
  PostingBase base({{"20240515", " ", "", "A41", "A60"}, {"20240515", " ", "1.00", "Q99", "A60"}});
  EXPECT_EQ(test::error_of([&] {
              collect_old_posting_totals(*base.entries, *base.system, *base.chart, {0}, base.batch,
                                         base.calendars);
            }),
            "invalid accounting total numeric field: SUM");
  EXPECT_EQ(test::error_of([&] {
              collect_old_posting_totals(*base.entries, *base.system, *base.chart, {1}, base.batch,
                                         base.calendars);
            }),
            "old accounting entry account is missing");
}

}  // namespace
}  // namespace pelmora77::data

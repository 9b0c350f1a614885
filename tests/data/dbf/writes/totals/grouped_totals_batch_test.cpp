// Applying one group of a grouped totals batch: only the group's entries reach the totals, the
// rows of their periods found or made through the prepared entries.
#include "data/dbf/writes/totals/grouped_totals_batch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/value/numbers/decimal.h"
#include "tests/data/dbf/writes/totals/totals_table_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using own_document_storage::Image;
using test::error_of;
using test::TempDir;
using test::wide;
using test::totals_tables::totals_record;
using test::totals_tables::write_totals_table;

// Every call of the caller's totals writer as text; a record is a row of the totals image.
struct GroupedTotalsRecorder : AccountingTotalsOperations {
  std::vector<std::string> calls;
  uint32_t totals_row_record(Image&, uint32_t, AccountingTotalsState&) override {
    ADD_FAILURE() << "the group resolves its rows through the prepared entries";
    return 0;
  }
  void add_totals_column(Image&, uint32_t record, uint32_t, std::string_view column_name,
                         const value::Decimal& amount, AccountingTotalsState&) override {
    calls.push_back(std::to_string(record) + " " + std::string(column_name) + " " +
                    value::format_decimal(amount));
  }
  void record_totals_change(AccountingTotalsState&, uint32_t entry, bool first_period, uint32_t,
                            bool, const value::Decimal& amount) override {
    calls.push_back("deferred " + std::to_string(entry) + (first_period ? " first " : " later ") +
                    value::format_decimal(amount));
  }
};

value::Decimal grouped_amount(const std::string& text) {
  value::Decimal number;
  EXPECT_TRUE(value::parse_decimal(text.data(), text.size(), number));
  return number;
}

// Rows: 0 live (A41, Q1), 1 deleted, 2 live (A60, Q1). Prepared entries: 0 and 2 have rows,
// 1 and 3 (the second quarter) are new. Group 0: a debit of 100 on A41 over both quarters;
// group 1: a credit of 5 on A60 over both quarters.
struct GroupedTotalsFixture {
  TempDir dir;
  std::unique_ptr<Image> totals;
  PreparedTotalsEntries prepared;
  GroupedTotalsRecorder recorder;
  AccountingTotalsState state;
  GroupedTotalsBatch batch;

  GroupedTotalsFixture() {
    write_totals_table(dir.path(), {{"20240101", "A41", "1ABC", "100.00"},
                                    {"20240101", "A41", "2DEF", "500.00", true},
                                    {"20240101", "A60", "1ABC", "7.00"}});
    totals = own_document_storage::parse_dbf_record_layout(wide(dir / "1SBKTTL.DBF"));
    const std::vector<std::pair<const char*, const char*>> keys = {
        {"20240101", "A41"}, {"20240401", "A41"}, {"20240101", "A60"}, {"20240401", "A60"}};
    for (const auto& [date, account] : keys) {
      prepared.dense.push_back({totals_record(date, account, "1ABC")});
    }
    state.operations = &recorder;
    batch.totals = totals.get();
    batch.state = &state;
    batch.prepared = &prepared;
    batch.group_starts = {0, 1};
    batch.entries = {{{0, 1}, 0, 0, true, grouped_amount("100")},
                     {{2, 3}, 0, 0, false, grouped_amount("5")}};
  }
};

TEST(GroupedTotalsBatch, AGroupAppliesOnlyItsEntriesAndMakesTheRowsItReaches) {
  GroupedTotalsFixture fixture;
  apply_totals_group(fixture.batch, 0);
  // The new second-quarter row takes the deleted row 1.
  EXPECT_EQ(fixture.recorder.calls, (std::vector<std::string>{"0 OBDT1 100", "1 SD 100"}));
  EXPECT_FALSE(fixture.prepared.dense[3].resolved);
  EXPECT_EQ(fixture.state.operations, &fixture.recorder);

  fixture.recorder.calls.clear();
  apply_totals_group(fixture.batch, 1);
  EXPECT_EQ(fixture.recorder.calls, (std::vector<std::string>{"2 OBKT1 5", "3 SD -5"}));
  EXPECT_EQ(fixture.totals->row_count, 4u);
}

TEST(GroupedTotalsBatch, DeferredOrDisabledGroupsMakeNoRows) {
  GroupedTotalsFixture deferred;
  deferred.state.deferred = true;
  apply_totals_group(deferred.batch, 1);
  EXPECT_EQ(deferred.recorder.calls,
            (std::vector<std::string>{"deferred 2 first 5", "deferred 3 later 5"}));
  EXPECT_EQ(deferred.totals->row_count, 3u);

  GroupedTotalsFixture disabled;
  disabled.prepared.disabled = true;
  apply_totals_group(disabled.batch, 0);
  EXPECT_TRUE(disabled.recorder.calls.empty());
  EXPECT_EQ(disabled.totals->row_count, 3u);
}

TEST(GroupedTotalsBatch, RefusesGroupsOutsideTheBatchAndKeepsTheCallersWriter) {
  GroupedTotalsFixture fixture;
  EXPECT_EQ(error_of([&] { apply_totals_group(fixture.batch, 2); }),
            "totals group is outside the batch");
  fixture.batch.group_starts = {0, 3};
  EXPECT_EQ(error_of([&] { apply_totals_group(fixture.batch, 1); }),
            "totals group is outside the batch");
  fixture.batch.group_starts = {0, 1};
  fixture.batch.entries[0].first_period = 2;
  EXPECT_EQ(error_of([&] { apply_totals_group(fixture.batch, 0); }),
            "accounting totals period shape unsupported");
  EXPECT_EQ(fixture.state.operations, &fixture.recorder);
  fixture.batch.prepared = nullptr;
  EXPECT_EQ(error_of([&] { apply_totals_group(fixture.batch, 0); }),
            "grouped totals batch is incomplete");
  EXPECT_TRUE(fixture.recorder.calls.empty());
}

}  // namespace
}  // namespace pelmora77::data

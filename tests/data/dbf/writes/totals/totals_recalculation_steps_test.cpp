#include "data/dbf/writes/totals/totals_recalculation_steps.h"

#include <gtest/gtest.h>

#include "core/profiling/phase_scope.h"
#include "core/profiling/runtime_thread_state.h"
#include "tests/data/dbf/writes/totals/totals_table_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using own_document_storage::Image;
using test::error_of;
using test::TempDir;
using test::wide;
using test::totals_tables::TotalsFixtureRow;
using test::totals_tables::write_totals_table;

std::unique_ptr<Image> totals_recalculation_image(const TempDir& dir) {
  write_totals_table(dir.path(), {{"20240101", "A41", "1ABC", "100.00"},
                                  {"20240101", "A41", "2DEF", "100.00"},
                                  {"20240101", "A60", "1ABC", "-5.00"},
                                  {"20240101", "A60", "2DEF", "3.00", true}});
  auto image = own_document_storage::parse_dbf_record_layout(wide(dir / "1SBKTTL.DBF"));
  // Row 1: 100 + 50 - 150 carries nothing.
  image->write_field(1, "OBDT1", "          50.00");
  image->write_field(1, "OBKT3", "         150.00");
  image->write_field(0, "OBDT2", "           0.50");
  image->write_field(0, "OBKT1", "          20.00");
  return image;
}

TEST(TotalsRecalculationSteps, ClosingBalancesCarryNonZeroRowsOfKindsBeforeSeven) {
  TempDir dir;
  auto image = totals_recalculation_image(dir);
  const std::vector<ClosingBalance> carried =
      closing_balances(*image, {{0, "1"}, {1, "1"}, {2, "6"}, {3, "7"}, {0, "9"}});
  ASSERT_EQ(carried.size(), 2u);
  EXPECT_EQ(carried[0].row, 0u);
  EXPECT_EQ(value::format_decimal(carried[0].balance), "80.5");
  EXPECT_EQ(carried[1].row, 2u);
  EXPECT_EQ(value::format_decimal(carried[1].balance), "-5");

  image->writable_row(2)[image->field_offsets[image->field_index("OBKT2")] + 3] = 'x';
  EXPECT_EQ(error_of([&] {
              closing_balances(*image, {{2, "1"}});
            }),
            "invalid accounting total numeric field: OBKT2");
}

class RecalculationHeartbeats : public profiling::OperationProgressObserver {
 public:
  void begin_operation(const char*) override {}
  void heartbeat() override { ++beats; }
  int beats = 0;
};

TEST(TotalsRecalculationSteps, RebuiltIndexEntriesFollowTheTagFilter) {
  TempDir dir;
  RecalculationHeartbeats heartbeats;
  profiling::thread_runtime_state().progress_observer = &heartbeats;
  totals_recalculation_image(dir);
  const auto tag = [](const std::string& filter, uint16_t width = 9) {
    database::CdxTagMetadata metadata;
    metadata.name = "ACC";
    metadata.key_expression = "ACCID";
    metadata.key_length = width;
    metadata.filter_expression = filter;
    return metadata;
  };
  struct Case {
    const char* filter;
    std::vector<uint32_t> records;
  };
  for (const Case& c :
       {Case{"", {1, 2, 3, 4}}, Case{".NOT.DELETED()", {1, 2, 3}}, Case{"DELETED()", {}}}) {
    const database::CdxTagEntries entries =
        rebuilt_index_entries(dir / "1SBKTTL.DBF", tag(c.filter));
    std::vector<uint32_t> records;
    for (const database::CdxLeafEntry& entry : entries.entries) records.push_back(entry.record);
    EXPECT_EQ(records, c.records) << c.filter;
    EXPECT_EQ(entries.name, "ACC");
    if (!entries.entries.empty()) {
      EXPECT_EQ(test::text(entries.entries[2].key), "      A60") << c.filter;
    }
  }
  EXPECT_EQ(error_of([&] { rebuilt_index_entries(dir / "1SBKTTL.DBF", tag("FOR X")); }),
            "accounting-recalculation-unsupported-index-filter");
  EXPECT_EQ(error_of([&] { rebuilt_index_entries(dir / "1SBKTTL.DBF", tag("", 10)); }),
            "accounting-recalculation-index-key-width-mismatch");
  EXPECT_EQ(error_of([&] { rebuilt_index_entries(dir / "NONE.DBF", tag("")); }).empty(), false);
  profiling::thread_runtime_state().progress_observer = nullptr;
  // A tick at the first of every 256 records of each read, the one stopped by a bad key included.
  EXPECT_EQ(heartbeats.beats, 3);
}

TEST(TotalsRecalculationSteps, IndexRowsAndExclusiveAccessAreChecked) {
  std::vector<uint32_t> rows{7};
  append_entry_index_rows({1, 3}, 3, rows);
  EXPECT_EQ(rows, (std::vector<uint32_t>{7, 0, 2}));
  for (const uint32_t bad : {0u, 4u}) {
    EXPECT_EQ(error_of([&] {
                append_entry_index_rows({1, bad}, 3, rows);
              }),
              "accounting-recalculation-entry-index-row-invalid");
  }
  EXPECT_EQ(rows.size(), 3u);
  EXPECT_EQ(error_of([] { require_exclusive_recalculation(false); }),
            "accounting-recalculation-requires-exclusive-access");
  EXPECT_EQ(error_of([] { require_exclusive_recalculation(true); }), "");
}

}  // namespace
}  // namespace pelmora77::data

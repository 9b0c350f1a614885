// Row selection: filtering and ordering loaded tables with cached orders, scans with conditions,
// visits of given records and reads by values.
#include "storage/dbf/row_selection.h"

#include <gtest/gtest.h>

#include <chrono>

#include "core/telemetry/provider_telemetry_counters.h"
#include "storage/dbf/equality_index_internal.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::database {
namespace {

using test::error_of;

namespace fs = std::filesystem;

// DAY C(2), NUM N(4,0); record 4 deleted; rows 1 and 3 equal on DAY.
test::DbfSpec small_spec() {
  test::DbfSpec spec;
  spec.fields = {{"DAY", 'C', 2}, {"NUM", 'N', 4}};
  spec.rows = {{false, {"b", "1"}}, {false, {"a", "2"}}, {false, {"c", "3"}},
               {false, {"a", "4"}}, {true, {"a", "5"}},  {false, {"d", "6"}}};
  return spec;
}

TEST(SelectRecordsTest, FiltersAndOrdersStably) {
  test::TempDir dir;
  test::write_dbf(dir / "t.dbf", small_spec());
  const Table table = read_table(dir / "t.dbf", true);
  struct Case {
    SelectionPlan plan;
    std::vector<uint32_t> expected;
  };
  const std::vector<Case> cases = {
      {{}, {0, 1, 2, 3, 5}},
      {{{}, {{"day", false}}}, {1, 3, 0, 2, 5}},
      {{{}, {{"DAY", true}}}, {5, 2, 0, 1, 3}},
      {{{{"NUM", ComparisonOp::Greater, "2"}}, {{"DAY", false}}}, {3, 2, 5}},
      {{{{"NUM", ComparisonOp::NotEqual, "2"}, {"DAY", ComparisonOp::LessOrEqual, "b"}}, {}},
       {0, 3}},
      {{{{"NUM", static_cast<ComparisonOp>(6), "2"}}, {}}, {0, 1, 2, 3, 5}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(select_records(table, cases[i].plan), cases[i].expected) << i;
    // The second run is answered by the cached order.
    EXPECT_EQ(select_records(table, cases[i].plan), cases[i].expected) << i;
  }
  EXPECT_EQ(error_of([&] {
              select_records(table, {{{"NOPE", ComparisonOp::Equal, ""}}, {}});
            }),
            "unknown DBF column: NOPE");
}

TEST(SelectRecordsTest, ChangedFileMissesTheCachedOrder) {
  test::TempDir dir;
  test::write_dbf(dir / "t.dbf", small_spec());
  const SelectionPlan by_day{{}, {{"DAY", false}}};
  Table table = read_table(dir / "t.dbf", true);
  EXPECT_EQ(select_records(table, by_day), (std::vector<uint32_t>{1, 3, 0, 2, 5}));
  test::DbfSpec changed = small_spec();
  changed.rows[0].values[0] = "z";  // same size
  test::write_dbf(dir / "t.dbf", changed);
  fs::last_write_time(dir / "t.dbf", fs::last_write_time(dir / "t.dbf") + std::chrono::seconds(2));
  table = read_table(dir / "t.dbf", true);
  EXPECT_EQ(select_records(table, by_day), (std::vector<uint32_t>{1, 3, 2, 5, 0}));
}

TEST(SelectDbfRowsTest, ScansLiveRecordsWithConditions) {
  test::TempDir dir;
  test::write_dbf(dir / "t.dbf", small_spec());
  const TableSelection selection =
      select_dbf_rows(dir / "t.dbf", {"NUM"}, {{"DAY", ComparisonOp::Equal, "a"}});
  EXPECT_EQ(selection.record_numbers, (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(selection.scanned, 6u);
  ASSERT_EQ(selection.table.rows.size(), 2u);
  EXPECT_EQ(selection.table.rows[1].values[0].integer, 4);
  EXPECT_TRUE(selection.table.path.empty());
}

TEST(VisitDbfRowsTest, PositionsOnlyOnGapsAndChecksRecords) {
  test::TempDir dir;
  test::DbfSpec spec = small_spec();
  for (int i = 0; i < 6; ++i) spec.rows.push_back({false, {"e", std::to_string(10 + i)}});
  test::write_dbf(dir / "t.dbf", spec);
  const Table schema = read_table(dir / "t.dbf", false);
  std::vector<uint32_t> seen;
  const auto collect = [&](uint32_t r, const uint8_t*, uint32_t) { seen.push_back(r); };
  data::ProviderTelemetryCounters counters;
  {
    data::ProviderCountersScope scope(counters);
    EXPECT_EQ(visit_dbf_rows(dir / "t.dbf", schema, {7, 8, 9, 3}, collect, false), 4u);
  }
  EXPECT_EQ(counters.seeks, 2u);
  EXPECT_EQ(seen, (std::vector<uint32_t>{7, 8, 9, 3}));
  // Runs and single records are read exactly: each visit sees its own record's bytes.
  const DbfFileImage image = read_dbf_file_image(dir / "t.dbf");
  std::vector<uint32_t> order = {9, 2, 3, 4, 0, 9};
  std::vector<std::string> records;
  visit_dbf_rows(
      dir / "t.dbf", schema, order,
      [&](uint32_t, const uint8_t* record, uint32_t length) {
        records.emplace_back(reinterpret_cast<const char*>(record), length);
      },
      true);
  ASSERT_EQ(records.size(), order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    const size_t at = dbf_record_offset(image, order[i]);
    EXPECT_EQ(records[i], std::string(image.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                      image.bytes.begin() + static_cast<std::ptrdiff_t>(
                                                                at + image.table.record_length)))
        << i;
  }
  seen.clear();
  EXPECT_EQ(error_of([&] {
              visit_dbf_rows(dir / "t.dbf", schema, {1, 12}, collect, true);
            }),
            "DBF physical row outside source");
  EXPECT_EQ(seen, (std::vector<uint32_t>{1}));
  EXPECT_EQ(error_of([&] { visit_dbf_rows(dir / "t.dbf", schema, {4}, collect, false); }),
            "CDX selected a DBF-deleted row");
  const TableSelection raw = read_table_with_stats(dir / "t.dbf", {"DAY"}, {4}, true, 1);
  ASSERT_EQ(raw.table.rows.size(), 1u);
  EXPECT_TRUE(raw.table.rows[0].deleted);
  EXPECT_EQ(raw.table.rows[0].values[0].kind, FieldValueKind::Unparsed);
  EXPECT_EQ(raw.table.rows[0].values[0].raw, "a ");
  EXPECT_TRUE(raw.table.rows[0].values[0].text.empty());
}

TEST(EqualityWindowTest, WindowsOverMatches) {
  test::TempDir dir;
  test::write_dbf(dir / "t.dbf", small_spec());
  const EqualityWindow all =
      scan_equality_window(dir / "t.dbf", {"NUM"}, "DAY", {"a ", "d "}, std::nullopt, std::nullopt);
  EXPECT_EQ(all.record_numbers, (std::vector<uint32_t>{1, 3, 5}));
  EXPECT_EQ(all.total, 3u);
  EXPECT_EQ(all.record_count, 6u);
  const EqualityWindow tail =
      scan_equality_window(dir / "t.dbf", {"NUM"}, "DAY", {"a ", "d "}, 1, 1);
  EXPECT_EQ(tail.record_numbers, (std::vector<uint32_t>{3}));
  // The largest limit means no limit; start + limit must not wrap in the 32-bit program.
  const EqualityWindow unlimited =
      scan_equality_window(dir / "t.dbf", {"NUM"}, "DAY", {"a ", "d "}, 1, UINT32_MAX);
  EXPECT_EQ(unlimited.record_numbers, (std::vector<uint32_t>{3, 5}));
  EXPECT_TRUE(
      scan_equality_window(dir / "t.dbf", {}, "DAY", {"a "}, 2, std::nullopt).table.rows.empty());
  EXPECT_EQ(
      error_of([&] { scan_equality_window(dir / "t.dbf", {}, "DAY", {"a "}, 3, std::nullopt); }),
      "DBF equality window offset outside source");
  const Table schema = read_table(dir / "t.dbf", false);
  EXPECT_EQ(read_equality_index(dir / "t.dbf", schema, "day", {"a ", "x "}, true).found,
            (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace pelmora77::database

#include "storage/images/immutable_dbf_snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using database::ImmutableDbfSnapshot;
using test::error_of;
using test::TempDir;
using test::wide;

// CODE C3, NAME C5, QTY N4; record 2 is deleted.
test::DbfSpec goods() {
  test::DbfSpec spec;
  spec.fields = {{"CODE", 'C', 3}, {"NAME", 'C', 5}, {"QTY", 'N', 4}};
  for (int i = 0; i < 6; ++i) {
    const std::string n = std::to_string(i);
    spec.rows.push_back({i == 2, {"C" + n, "name" + n, n}});
  }
  return spec;
}

struct Fixture {
  TempDir dir;
  std::u16string path;
  database::Table header;
  Fixture() {
    test::write_dbf(dir / "GOODS.DBF", goods());
    path = wide(dir / "GOODS.DBF");
    header = database::read_table(dir / "GOODS.DBF", false);
  }
};

std::vector<std::string> visited_rows(ImmutableDbfSnapshot& snapshot) {
  std::vector<std::string> rows;
  for (uint32_t row = 0; row < snapshot.row_count; ++row) {
    read_immutable_dbf_row(snapshot, row,
                           [&](const uint8_t* bytes, const std::vector<int32_t>&, uint32_t width) {
                             rows.emplace_back(reinterpret_cast<const char*>(bytes), width);
                           });
  }
  return rows;
}

TEST(ImmutableDbfSnapshot, PacksTheProjectedColumnsOfTheChosenRowsAndKeepsTheDeleteFlag) {
  Fixture f;
  auto snapshot = database::make_immutable_dbf_snapshot(f.path, f.header, {2, 0}, {1, 2, 5});
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->row_width, 8u);
  EXPECT_EQ(snapshot->column_offsets, (std::vector<int32_t>{5, -1, 1}));
  EXPECT_EQ(visited_rows(*snapshot),
            (std::vector<std::string>{"    1C1 ", "*   2C2 ", "    5C5 "}));
  std::string bytes_only;
  read_immutable_dbf_row_bytes(*snapshot, 2, [&](const uint8_t* row) {
    bytes_only.assign(reinterpret_cast<const char*>(row), 8);
  });
  EXPECT_EQ(bytes_only, "    5C5 ");
  EXPECT_EQ(error_of([&] { read_immutable_dbf_row_bytes(*snapshot, 3, [](const uint8_t*) {}); }),
            "immutable DBF row outside source");
}

TEST(ImmutableDbfSnapshot, RefusesBadLocatorsProjectionsAndLayouts) {
  Fixture f;
  database::Table too_wide = f.header;
  too_wide.fields[2].length = 5;  // 3 + 5 + 5 passes the record width of 13 minus the flag
  struct Case {
    const char* name;
    const database::Table* header;
    std::vector<uint32_t> projection;
    std::vector<uint32_t> locators;
    const char* message;
  };
  const Case cases[] = {
      {"repeated locator", &f.header, {0}, {5, 5}, "compact DBF locators are not ordered unique"},
      {"descending locators",
       &f.header,
       {0},
       {7, 3},
       "compact DBF locators are not ordered unique"},
      {"field listed twice", &f.header, {2, 0, 2}, {1}, "invalid compact DBF column projection"},
      {"field index past the fields", &f.header, {3}, {1}, "invalid compact DBF column projection"},
      {"fields wider than the record", &too_wide, {0}, {1}, "invalid compact DBF physical layout"},
      {"record outside the table", &f.header, {0}, {6}, "DBF physical row outside source"},
  };
  const uint32_t small_before = storage_budget_in_use(true);
  const uint32_t large_before = storage_budget_in_use(false);
  for (const Case& c : cases) {
    EXPECT_EQ(error_of([&] {
                database::make_immutable_dbf_snapshot(f.path, *c.header, c.projection, c.locators);
              }),
              c.message)
        << c.name;
    EXPECT_EQ(storage_budget_in_use(true), small_before) << c.name;
    EXPECT_EQ(storage_budget_in_use(false), large_before) << c.name;
  }
}

TEST(ImmutableDbfSnapshot, AnEmptyLocatorListBuildsAnEmptySnapshot) {
  Fixture f;
  auto snapshot = database::make_immutable_dbf_snapshot(f.path, f.header, {0}, {});
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->row_count, 0u);
  EXPECT_EQ(error_of([&] { read_immutable_dbf_row_bytes(*snapshot, 0, [](const uint8_t*) {}); }),
            "immutable DBF row outside source");
}

// A table of 4,096 records of 4,096 bytes, written sparse: its packed rows are exactly 16 MiB.
TEST(ImmutableDbfSnapshot, SixteenMebibytesOfPackedRowsFitAndOneByteMoreIsAMemoryMiss) {
  TempDir dir;
  test::DbfSpec spec;
  spec.fields = {{"DATA", 'C', 4095}};
  spec.rows.push_back({false, {"first"}});
  std::string bytes = test::build_dbf(spec);
  bytes.resize(bytes.size() - 1);  // no end mark
  bytes[4] = 0;
  bytes[5] = 0x10;  // 4,096 records
  test::write_file(dir / "BIG.DBF", bytes);
  const uint16_t header_length = static_cast<uint8_t>(bytes[8]) | static_cast<uint8_t>(bytes[9])
                                                                      << 8;
  std::filesystem::resize_file(dir / "BIG.DBF", header_length + uint64_t{4096} * 4096);
  const database::Table header = database::read_table(dir / "BIG.DBF", false);
  std::vector<uint32_t> locators(4096);
  for (uint32_t i = 0; i < locators.size(); ++i) locators[i] = i;

  const uint32_t large_before = storage_budget_in_use(false);
  {
    auto snapshot =
        database::make_immutable_dbf_snapshot(wide(dir / "BIG.DBF"), header, {0}, locators);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->rows.size(), 16u * 1024 * 1024);
    EXPECT_EQ(storage_budget_in_use(false), large_before + 16u * 1024 * 1024);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(snapshot->rows.data()), 6), " first");
  }
  EXPECT_EQ(storage_budget_in_use(false), large_before);
  locators.push_back(4096);
  EXPECT_FALSE(database::make_immutable_dbf_snapshot(wide(dir / "BIG.DBF"), header, {0}, locators));
}

TEST(ImmutableDbfSnapshot, ARefusedBudgetGivesNoSnapshotAndReturnsWhatWasReserved) {
  Fixture f;
  const uint32_t small_before = storage_budget_in_use(true);
  StorageMemoryReservation other(false);
  ASSERT_TRUE(other.try_reserve(large_storage_budget_bytes - storage_budget_in_use(false) - 8));
  EXPECT_FALSE(database::make_immutable_dbf_snapshot(f.path, f.header, {0, 1}, {0, 1, 3}));
  EXPECT_EQ(storage_budget_in_use(true), small_before);
  other.release();
  EXPECT_TRUE(database::make_immutable_dbf_snapshot(f.path, f.header, {0, 1}, {0, 1, 3}));
}

// The file-backed form as the constant value source fills it: rows of 40,000 bytes are read in
// windows of 26 rows.
TEST(ImmutableDbfSnapshot, TheFileBackedFormReadsItsRowsThroughAWindow) {
  TempDir dir;
  constexpr uint32_t kWidth = 40000;
  constexpr uint32_t kRows = 60;
  std::string rows;
  for (uint32_t i = 0; i < kRows; ++i) rows += std::string(kWidth, static_cast<char>('A' + i % 26));
  test::write_file(dir / "backing.bin", rows);
  ImmutableDbfSnapshot snapshot;
  ASSERT_TRUE(snapshot.backing.open(wide(dir / "backing.bin"), {}));
  snapshot.row_width = kWidth;
  snapshot.row_count = kRows;
  for (const uint32_t row : {0u, 25u, 26u, 59u, 1u}) {
    char first = 0, last = 0;
    read_immutable_dbf_row_bytes(snapshot, row, [&](const uint8_t* bytes) {
      first = static_cast<char>(bytes[0]);
      last = static_cast<char>(bytes[kWidth - 1]);
    });
    EXPECT_EQ(first, static_cast<char>('A' + row % 26)) << row;
    EXPECT_EQ(last, first) << row;
    EXPECT_EQ(snapshot.window_first_row, row / 26 * 26) << row;
  }
  EXPECT_EQ(snapshot.window.size(), size_t{26} * kWidth);
  EXPECT_EQ(error_of([&] { read_immutable_dbf_row_bytes(snapshot, kRows, [](const uint8_t*) {}); }),
            "immutable DBF row outside source");

  // A backing that lost its last rows fails the refill and keeps no window.
  snapshot.row_count = kRows + 10;
  EXPECT_EQ(error_of([&] { read_immutable_dbf_row_bytes(snapshot, 60, [](const uint8_t*) {}); }),
            "cannot read immutable DBF backing");
  EXPECT_TRUE(snapshot.window.empty());
  snapshot.row_count = kRows;
  int visits = 0;
  read_immutable_dbf_row_bytes(snapshot, 3, [&](const uint8_t*) { ++visits; });
  EXPECT_EQ(visits, 1);
}

}  // namespace
}  // namespace pelmora77::data

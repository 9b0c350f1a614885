#include "data/dbf/writes/totals/prepared_totals_batch.h"

#include <gtest/gtest.h>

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
using test::totals_tables::TotalsFixtureRow;
using test::totals_tables::write_totals_table;

// Row 0 live, row 1 deleted, row 2 live.
std::vector<TotalsFixtureRow> prepared_batch_rows() {
  return {{"20240101", "A41", "1ABC", "100.00"},
          {"20240101", "A41", "2DEF", "500.00", true},
          {"20240101", "A60", "1ABC", "7.00"}};
}

// An existing key, a new key twice, and a second new key.
std::vector<AccountingTotalsRow> prepared_batch_records() {
  return {totals_record("20240101", "A41", "1ABC"), totals_record("20240201", "A41", "1ABC"),
          totals_record("20240201", "A41", "1ABC"), totals_record("20240201", "A60", "1ABC")};
}

PreparedTotalsEntries prepared_dense_entries() {
  PreparedTotalsEntries entries;
  for (const AccountingTotalsRow& record : prepared_batch_records())
    entries.dense.push_back({record});
  return entries;
}

PreparedTotalsEntries prepared_mapped_entries() {
  PreparedTotalsEntries entries;
  uint32_t index = 0;
  for (const AccountingTotalsRow& record : prepared_batch_records())
    entries.by_index[index++] = {record};
  return entries;
}

TEST(PreparedTotalsBatch, EntriesOfOneKeyShareOneRowAndNewKeysTakeDeletedRowsFirst) {
  for (const bool with_index : {true, false}) {
    for (const bool dense : {true, false}) {
      TempDir dir;
      write_totals_table(dir.path(), prepared_batch_rows(), with_index);
      auto image = own_document_storage::parse_dbf_record_layout(wide(dir / "1SBKTTL.DBF"));
      PreparedTotalsEntries entries = dense ? prepared_dense_entries() : prepared_mapped_entries();
      const std::string label = std::to_string(with_index) + std::to_string(dense);

      EXPECT_EQ(resolve_prepared_totals_row(*image, 2u, entries), 1u) << label;
      EXPECT_EQ(entries.free_rows, std::vector<uint32_t>{1}) << label;
      EXPECT_TRUE(find_prepared_entry(entries, 0)->resolved) << label;
      EXPECT_EQ(resolve_prepared_totals_row(*image, 1u, entries), 1u) << label;
      EXPECT_EQ(resolve_prepared_totals_row(*image, 3u, entries), 3u) << label;
      EXPECT_EQ(resolve_prepared_totals_row(*image, 0u, entries), 0u) << label;
      EXPECT_EQ(image->row_count, 4u) << label;
      EXPECT_EQ(test::text(image->field_bytes(1, "DATE", false)), "20240201") << label;
      EXPECT_EQ(test::text(image->field_bytes(1, "SD", false)), "           0.00") << label;
      EXPECT_EQ(test::text(image->field_bytes(3, "ACCID", false)), "      A60") << label;
      EXPECT_EQ(resolve_prepared_totals_row(*image, totals_record_key(prepared_batch_records()[3]),
                                            entries),
                3u)
          << label;
    }
  }
}

TEST(PreparedTotalsBatch, DisabledMissingAndLiveFreeRowsAreHandled) {
  TempDir dir;
  write_totals_table(dir.path(), prepared_batch_rows());
  auto image = own_document_storage::parse_dbf_record_layout(wide(dir / "1SBKTTL.DBF"));

  PreparedTotalsEntries disabled = prepared_dense_entries();
  disabled.disabled = true;
  EXPECT_EQ(resolve_prepared_totals_row(*image, 3u, disabled), 0u);
  EXPECT_FALSE(disabled.prepared);

  PreparedTotalsEntries holed = prepared_dense_entries();
  holed.dense[1].present = false;
  EXPECT_EQ(find_prepared_entry(holed, 1), nullptr);
  EXPECT_EQ(find_prepared_entry(holed, 9), nullptr);
  EXPECT_EQ(error_of([&] { resolve_prepared_totals_row(*image, 1u, holed); }),
            "prepared totals entry is missing");
  EXPECT_EQ(error_of([&] { resolve_prepared_totals_row(*image, std::string_view("x"), holed); }),
            "prepared totals entry is missing");

  for (const uint32_t free_row : {0u, 2u, 40u}) {
    PreparedTotalsEntries live = prepared_dense_entries();
    accounting_totals_index_batch(*image, live);
    live.free_rows = {free_row};
    EXPECT_EQ(error_of([&] { resolve_prepared_totals_row(*image, 1u, live); }),
              "cannot reuse a live DBF row")
        << free_row;
  }
  EXPECT_TRUE(image->overlay.empty());
}

TEST(PreparedTotalsBatch, PreparedFieldsFillABlankRowAndKeepTheirWidths) {
  TempDir dir;
  write_totals_table(dir.path(), prepared_batch_rows());
  auto image = own_document_storage::parse_dbf_record_layout(wide(dir / "1SBKTTL.DBF"));
  const auto slot = [&](const char* name) { return find_column_slot(*image, name); };
  const std::string spaces(15, ' ');
  std::array<PreparedFieldValue, 5> values = {
      PreparedFieldValue{slot("DATE"), "20240301"}, PreparedFieldValue{slot("KIND"), "2"},
      PreparedFieldValue{slot("SD"), spaces}, PreparedFieldValue{slot("OBDT1"), "          12.50"},
      PreparedFieldValue{slot("FLAGS"), "3"}};
  std::vector<uint8_t> row;
  copy_prepared_fields(*image, values, row);
  ASSERT_EQ(row.size(), image->record_width());
  const auto field = [&](const char* name) {
    const ColumnSlot at = slot(name);
    return std::string(row.begin() + at.offset, row.begin() + at.offset + at.width);
  };
  EXPECT_EQ(field("DATE"), "20240301");
  EXPECT_EQ(field("SD"), "           0.00");
  EXPECT_EQ(field("OBDT1"), "          12.50");
  EXPECT_EQ(field("ACCID"), std::string(9, ' '));
  EXPECT_EQ(row[0], ' ');

  values[4].text = "33";
  EXPECT_EQ(error_of([&] { copy_prepared_fields(*image, values, row); }),
            "prepared DBF field length mismatch");
}

}  // namespace
}  // namespace pelmora77::data

// Column slots, prepared texts, row snapshots, raw row views, orderings and keys.
#include "storage/images/rows/storage_row_helpers.h"

#include <gtest/gtest.h>

#include "storage/images/dbf_storage_image.h"
#include "tests/storage/images/catalog_image_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using own_document_storage::Image;
using test::error_of;
using test::TempDir;
using test::wide;

std::unique_ptr<Image> entries_image(const TempDir& dir) {
  test::DbfSpec spec;
  spec.fields = {{"DATE", 'D', 8},  {"TIME", 'C', 6},   {"DOCID", 'C', 9}, {"NUMBER", 'N', 3},
                 {"CORNO", 'N', 2}, {"LINENO", 'N', 4}, {"TEXT", 'C', 6}};
  spec.rows = {{false, {"20240101", "A", "       1", "1", "1", "10", "x"}},
               {false, {"20240101", "B", "       1", "2", "1", "9", "y"}},
               {false, {"20240101", "C", "       2", "3", "1", "1", "z"}}};
  test::write_dbf(dir / "ENTRIES.DBF", spec);
  return own_document_storage::parse_dbf_record_layout(wide(dir / "ENTRIES.DBF"));
}

TEST(StorageRowHelpers, SlotsLocateFieldsOnce) {
  TempDir dir;
  const std::unique_ptr<Image> image = entries_image(dir);
  const EntryColumnSlots slots = entry_column_slots(*image);
  EXPECT_EQ(slots.date.offset, 1u);
  EXPECT_EQ(slots.document_id.offset, 15u);
  EXPECT_TRUE(slots.number.numeric);
  EXPECT_FALSE(slots.time.numeric);
  EXPECT_FALSE(find_column_slot(*image, "ACTIVE").present);
  EXPECT_EQ(error_of([&] { character_column_slot(*image, "NUMBER"); }),
            "prepared posting text field is not character");
  EXPECT_EQ(test::text(image->slot_bytes(2, slots.document_id)), "       2 ");
  test::DbfSpec bare;
  bare.fields = {{"DATE", 'D', 8}};
  bare.rows = {{false, {"20240101"}}};
  test::write_dbf(dir / "BARE.DBF", bare);
  EXPECT_EQ(
      error_of([&] {
        entry_column_slots(*own_document_storage::parse_dbf_record_layout(wide(dir / "BARE.DBF")));
      }),
      "missing DBF field: TIME");
}

TEST(StorageRowHelpers, PreparedTextsAreCutToTheFieldAndEncoded) {
  TempDir dir;
  const std::unique_ptr<Image> image = entries_image(dir);
  const ColumnSlot slot = character_column_slot(*image, "TEXT");
  const database::Field& field = image->schema.fields[slot.index];
  std::vector<uint8_t> record(image->record_width(), ' ');
  write_prepared_text(record, field, slot, u"Проводка");
  // Cut to six letters and stored in Windows-1251.
  EXPECT_EQ(test::text({record.begin() + slot.offset, record.begin() + slot.offset + 6}),
            "\xCF\xF0\xEE\xE2\xEE\xE4");
  write_prepared_text(record, field, slot, u"ab");
  EXPECT_EQ(test::text({record.begin() + slot.offset, record.begin() + slot.offset + 6}), "ab    ");
  EXPECT_EQ(error_of([&] { write_prepared_text(record, field, ColumnSlot{}, u"x"); }),
            "prepared posting text storage is unresolved");
}

TEST(StorageRowHelpers, SnapshotsTakeOnlyCommittedRows) {
  TempDir dir;
  const std::unique_ptr<Image> image = entries_image(dir);
  image->write_field(1, "TEXT", "new   ");
  std::vector<RowSnapshot> snapshots;
  capture_row_snapshot(snapshots, *image, 1);
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(snapshots[0].file_offset,
            image->schema.header_length + uint64_t{1} * image->record_width());
  EXPECT_EQ(test::text(snapshots[0].bytes).substr(33), "y     ");  // as committed
  const uint32_t appended = image->append_row();
  EXPECT_EQ(error_of([&] { capture_row_snapshot(snapshots, *image, appended); }),
            "DBF row outside aggregate");
}

TEST(StorageRowHelpers, RowsAreDeletedByDocumentAndOrderedByLineNumber) {
  TempDir dir;
  const std::unique_ptr<Image> image = entries_image(dir);
  EXPECT_TRUE(line_row_less(*image, 1, 0));  // "   9" before "  10"
  EXPECT_FALSE(line_row_less(*image, 0, 1));
  image->mark_rows_deleted_by_docid("       1 ");
  EXPECT_TRUE(image->is_row_deleted(0, false));
  EXPECT_TRUE(image->is_row_deleted(1, false));
  EXPECT_FALSE(image->is_row_deleted(2, false));
  EXPECT_FALSE(
      row_differs_from_field_bytes(*image, 2, {{"DOCID", "       2 "}, {"TEXT", "z     "}}));
  EXPECT_TRUE(row_differs_from_field_bytes(*image, 2, {{"DOCID", "       2 "}, {"TEXT", "z"}}));
  EXPECT_TRUE(row_differs_from_field_bytes(*image, 2, {{"ABSENT", ""}}));
}

TEST(StorageRowHelpers, RawRowViewsReadOnlyWhatTheyCover) {
  const std::vector<database::Field> fields = {{"A", 'C', 3}, {"B", 'C', 2}};
  const std::vector<uint32_t> offsets = {1, 4};
  const std::string row = " abcde";
  RawRowView view{&fields, &offsets, reinterpret_cast<const uint8_t*>(row.data()), 4};
  EXPECT_EQ(view.field_text(0), "abc");
  EXPECT_EQ(error_of([&] { view.field_text(1); }), "relation field outside raw coverage");
  EXPECT_THROW(view.field_text(2), std::out_of_range);
}

TEST(StorageRowHelpers, KeyOrderLengthPrefixesAndBase36) {
  const auto entry = [](const std::string& key, uint32_t record) {
    return database::CdxLeafEntry{database::CdxKey(key.begin(), key.end()), record};
  };
  EXPECT_TRUE(cdx_key_entry_less(entry("AB", 9), entry("ABC", 1)));
  EXPECT_TRUE(cdx_key_entry_less(entry("AB", 1), entry("AB", 2)));
  EXPECT_FALSE(cdx_key_entry_less(entry("AB", 2), entry("AB", 2)));
  std::string key;
  append_length_prefixed(key, "abc");
  append_length_prefixed(key, "");
  EXPECT_EQ(key, "3:abc|0:|");
  const struct {
    const char* text;
    std::optional<std::string> decimal;
  } cases[] = {{"  1A ", "46"},
               {"zz", "1295"},
               {"", std::nullopt},
               {" 0 ", std::nullopt},
               {"1-2", std::nullopt},
               {"3W5E11264SGSF", "18446744073709551615"},
               {"3W5E11264SGSG", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(decimal_of_base36_text(c.text), c.decimal) << c.text;
}

}  // namespace
}  // namespace pelmora77::data

// Row access of storage images: pages, the overlay, changed rows, deletion marks and lookups
// by field value through the index or by reading every row.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "storage/images/dbf_storage_image.h"
#include "tests/storage/images/catalog_image_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data::own_document_storage {
namespace {

using test::error_of;
using test::TempDir;
using test::wide;
using test::catalog_images::three_elements;
using test::catalog_images::write_catalog;

std::string row_text(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

class ImageRowsTest : public ::testing::Test {
 protected:
  void SetUp() override { write_catalog(dir_.path(), three_elements()); }
  std::unique_ptr<Image> open() { return parse_dbf_record_layout(wide(dir_ / "SC1.DBF")); }
  TempDir dir_;
};

TEST_F(ImageRowsTest, TheProcessSharesAnOpenFileUntilTheFileChanges) {
  const std::unique_ptr<Image> first = open();
  const std::unique_ptr<Image> second = open();
  EXPECT_EQ(first->mapped_file, second->mapped_file);
  // A later write time makes a new file; images made before keep theirs.
  const auto path = dir_ / "SC1.DBF";
  std::filesystem::last_write_time(
      path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
  const std::unique_ptr<Image> third = open();
  EXPECT_NE(third->mapped_file, first->mapped_file);
  EXPECT_EQ(row_text(first->committed_row(1)).substr(10, 5), "00002");
}

TEST_F(ImageRowsTest, AnImageThatOnlyAppendedListsItsRowsWithoutReadingTheFile) {
  const std::unique_ptr<Image> image = open();
  const uint32_t row = image->append_row();
  image->write_field(row, "CODE", "00004");
  EXPECT_EQ(row, 3u);
  EXPECT_EQ(image->row_count, 4u);
  const std::vector<ChangedRow> changes = image->changed_rows();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].row, 3u);
  EXPECT_EQ(changes[0].committed, nullptr);
  EXPECT_EQ(image->page_row_count, 0u);  // no page was read
  EXPECT_TRUE(image->committed_rows.empty());
  // A new row is blank: spaces, and the numeric field holding its zero.
  EXPECT_EQ(row_text(image->row_bytes(row)),
            std::string(10, ' ') + "00004" + std::string(20, ' ') + "0");
}

TEST_F(ImageRowsTest, ChangedRowsAreThoseWhoseBytesDiffer) {
  const std::unique_ptr<Image> image = open();
  image->write_field(0, "DESCR", test::catalog_images::padded_right("Nails", 20));  // same bytes
  image->write_field(1, "DESCR", test::catalog_images::padded_right("Rivets", 20));
  const uint32_t appended = image->append_row();
  const std::vector<ChangedRow> changes = image->changed_rows();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].row, 1u);
  EXPECT_EQ(row_text({changes[0].committed, 36}).substr(15, 6), "Screws");
  EXPECT_EQ(row_text({changes[0].current, 36}).substr(15, 6), "Rivets");
  EXPECT_EQ(changes[1].row, appended);
  EXPECT_EQ(changes[1].committed, nullptr);
  EXPECT_TRUE(image->modified);
}

TEST_F(ImageRowsTest, WritingTheBytesARowHoldsChangesNothing) {
  const std::unique_ptr<Image> image = open();
  EXPECT_EQ(image->find_first_row("CODE", "00002"), 1u);
  image->write_field(0, "DESCR", test::catalog_images::padded_right("Nails", 20));
  image->write_field_text(1, "CODE", u"00002");
  EXPECT_FALSE(image->modified);
  EXPECT_TRUE(image->overlay.empty());
  EXPECT_FALSE(image->rows_by_field_value.empty());  // the lookup is kept
  image->write_field(1, "CODE", "00003");
  EXPECT_TRUE(image->modified);
  EXPECT_TRUE(image->rows_by_field_value.empty());
}

TEST_F(ImageRowsTest, FieldWritesCheckTheWidthAndNumericBlanksBecomeZero) {
  const std::unique_ptr<Image> image = open();
  EXPECT_EQ(error_of([&] { image->write_field(0, "CODE", "123"); }),
            "prepared DBF field length mismatch");
  image->write_field(0, "ISFOLDER", " ");
  EXPECT_EQ(test::text(image->field_bytes(0, "ISFOLDER", false)), "0");
  EXPECT_EQ(test::text(image->field_bytes(0, "ISFOLDER", true)), "2");
  std::string buffer;
  EXPECT_EQ(image->numeric_zero_text(image->schema.fields[3], buffer), "0");
  EXPECT_EQ(error_of([&] { image->row_bytes(3); }), "DBF row outside aggregate");
}

TEST_F(ImageRowsTest, CommittedBytesStayReadableAfterAChangeAndRowsKeepTheirInvariants) {
  const std::unique_ptr<Image> image = open();
  image->write_field(1, "CODE", "00009");
  image->changed_rows();  // keeps the committed copy of row 1
  image->read_page(0);
  EXPECT_EQ(row_text(image->committed_row_bytes(1)).substr(10, 5), "00002");
  EXPECT_EQ(row_text(image->row_bytes(1)).substr(10, 5), "00009");
  const uint32_t appended = image->append_row();
  EXPECT_EQ(error_of([&] { image->committed_row_bytes(appended); }),
            "DBF original row outside image");
  image->overlay.erase(appended);
  EXPECT_EQ(error_of([&] { image->row_bytes(appended); }), "DBF appended row has no overlay");
  EXPECT_EQ(error_of([&] { image->writable_row(appended); }), "DBF original row outside image");
  image->overlay[image->row_count] = image->blank_row();
  EXPECT_EQ(error_of([&] { image->append_row(); }), "DBF appended row already exists");
}

TEST_F(ImageRowsTest, ExactWidthAndTypedFieldWrites) {
  const std::unique_ptr<Image> image = open();
  image->write_exact_width_field(0, "CODE", "A0001");
  EXPECT_EQ(test::text(image->field_bytes(0, "CODE", false)), "A0001");
  const std::string refused = error_of([&] { image->write_exact_width_field(0, "CODE", "A01"); });
  EXPECT_EQ(refused.substr(0, 34), "invalid encoded length for CODE;ta");
  EXPECT_NE(refused.find("SC1.DBF;actual=3;expected=5"), std::string::npos) << refused;
  struct Case {
    const char* field;
    std::u16string text;
    std::string stored;  // empty: the write fails with `error`
    std::string error;
  };
  const Case cases[] = {
      {"CODE", u"0", "0    ", ""},
      {"CODE", u"", "     ", ""},
      {"DESCR", u"Ёлка", "\xA8\xEB\xEA\xE0" + std::string(16, ' '), ""},
      {"ISFOLDER", u"", "0", ""},
      {"ISFOLDER", u"1", "1", ""},
      {"ISFOLDER", u"12", "", "ISFOLDER: "},
      {"DESCR", u"中", "", "DESCR: fixture value is outside Windows-1251"},
      {"PRICE", u"1", "", "PRICE: missing DBF field: PRICE"},
  };
  for (const Case& c : cases) {
    const std::string error = error_of([&] { image->write_field_text(1, c.field, c.text); });
    if (c.stored.empty()) {
      EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.field;
      continue;
    }
    EXPECT_EQ(error, "") << c.field;
    EXPECT_EQ(test::text(image->field_bytes(1, c.field, false)), c.stored) << c.field;
  }
}

TEST_F(ImageRowsTest, RowBufferWritesChangeTheCallersBufferOnly) {
  const std::unique_ptr<Image> image = open();
  std::vector<uint8_t> buffer = image->blank_row();
  image->write_encoded_bytes(
      buffer, "CODE", std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("00007"), 5));
  image->write_named_text_field(buffer, "DESCR", u"Гвозди");
  image->write_named_text_field(buffer, "ISFOLDER", u"1");
  EXPECT_EQ(row_text(buffer), std::string(10, ' ') + "00007" + "\xC3\xE2\xEE\xE7\xE4\xE8" +
                                  std::string(14, ' ') + "1");
  // Spaces into a numeric field write its zero; the image itself is untouched.
  const std::string spaces = " ";
  image->write_encoded_bytes(
      buffer, "ISFOLDER",
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(spaces.data()), 1));
  EXPECT_EQ(buffer.back(), '0');
  EXPECT_FALSE(image->modified);
  EXPECT_TRUE(image->overlay.empty());

  const std::string refused = error_of([&] {
    image->write_encoded_bytes(
        buffer, "CODE", std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("001"), 3));
  });
  EXPECT_EQ(refused.substr(0, 34), "invalid encoded length for CODE;ta");
  EXPECT_NE(refused.find(";actual=3;expected=5"), std::string::npos) << refused;
  EXPECT_EQ(error_of([&] { image->write_named_text_field(buffer, "PRICE", u"1"); }),
            "missing DBF field: PRICE");
  EXPECT_EQ(
      error_of([&] { image->write_named_text_field(buffer, "ISFOLDER", u"12"); }).substr(0, 10),
      "ISFOLDER: ");
  std::vector<uint8_t> short_buffer(4, ' ');
  EXPECT_EQ(error_of([&] { image->write_named_text_field(short_buffer, "CODE", u"1"); }),
            "CODE: DBF row buffer is shorter than the record");
}

TEST_F(ImageRowsTest, RowsWithAFieldValueSkipDeletedRowsThroughTheIndexAndByScanning) {
  // CODE has a tag; DESCR has none led by the plain field, so it is scanned.
  struct Case {
    const char* field;
    std::string value;
    std::vector<uint32_t> rows;
  };
  const Case cases[] = {
      {"CODE", "00002", {1}},
      {"CODE", "00003", {}},  // deleted
      {"CODE", "0000", {}},   // shorter than the field: never a match
      {"DESCR", test::catalog_images::padded_right("Screws", 20), {1}},
      {"DESCR", test::catalog_images::padded_right("Bolts", 20), {}},  // deleted
  };
  for (const Case& c : cases) {
    const std::unique_ptr<Image> image = open();
    EXPECT_EQ(image->rows_with_field_value(c.field, c.value), c.rows) << c.field << c.value;
  }
  const std::unique_ptr<Image> image = open();
  EXPECT_EQ(image->rows_by_key("CODE", "00002", true), std::vector<uint32_t>{1});
  EXPECT_EQ(image->rows_by_key("DESCR", "SCREWS", true), std::nullopt);
  EXPECT_EQ(error_of([&] { image->rows_with_field_value("PRICE", "1"); }),
            "missing DBF field: PRICE");
}

TEST_F(ImageRowsTest, LookupsSeeTheOverlayAndForgetAfterEveryChange) {
  const std::unique_ptr<Image> image = open();
  EXPECT_EQ(image->find_first_row("CODE", "00002"), 1u);
  image->write_field(0, "CODE", "00002");  // now two rows hold it, one only in the overlay
  EXPECT_EQ(image->rows_with_field_value("CODE", "00002"), (std::vector<uint32_t>{0, 1}));
  image->mark_row_deleted(1);
  EXPECT_EQ(image->rows_with_field_value("CODE", "00002"), std::vector<uint32_t>{0});
  const uint32_t appended = image->append_row();
  EXPECT_EQ(appended, 1u);  // the row just deleted, reused
  image->write_field(appended, "CODE", "00002");
  EXPECT_EQ(image->rows_with_field_value("CODE", "00002"), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(image->find_first_row("CODE", "00009"), std::nullopt);
}

TEST_F(ImageRowsTest, DeletedRowsAreReusedOnceInTheOrderTheyWereMarked) {
  const std::unique_ptr<Image> image = open();
  image->mark_row_deleted(1);
  image->mark_row_deleted(0);
  image->mark_row_deleted(1);  // already deleted: not reusable twice
  image->mark_row_deleted(2);  // deleted in the file already
  EXPECT_EQ(image->reusable_rows, (std::vector<uint32_t>{1, 0}));
  EXPECT_TRUE(image->is_row_deleted(1, false));
  EXPECT_FALSE(image->is_row_deleted(1, true));
  EXPECT_EQ(image->append_row(), 1u);
  EXPECT_EQ(image->append_row(), 0u);
  EXPECT_EQ(image->append_row(), 3u);
  EXPECT_FALSE(image->is_row_deleted(1, false));
}

TEST(DbfStorageImagePages, PagesEndAtTheCommittedRows) {
  TempDir dir;
  test::DbfSpec spec;
  spec.fields = {{"N", 'C', 3}};
  for (int i = 0; i < 5; ++i) spec.rows.push_back({false, {std::to_string(i)}});
  test::write_dbf(dir / "T.DBF", spec);
  const std::unique_ptr<Image> image = parse_dbf_record_layout(wide(dir / "T.DBF"));
  image->rows_per_page = 2;
  image->read_page(4);
  EXPECT_EQ(image->page_first_row, 4u);
  EXPECT_EQ(image->page_row_count, 1u);
  EXPECT_EQ(image->page_buffer.size(), 4u);
  EXPECT_EQ(row_text(image->committed_row(3)), " 3  ");
  EXPECT_EQ(image->page_first_row, 2u);
}

}  // namespace
}  // namespace pelmora77::data::own_document_storage

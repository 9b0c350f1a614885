#include "storage/images/dbf_storage_image.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data::own_document_storage {
namespace {

using test::error_of;
using test::TempDir;
using test::wide;

// Ten records of CODE C4 + NAME C5 (record width 10), ending with the end-of-file byte.
std::string ten_records() {
  test::DbfSpec spec;
  spec.fields = {{"CODE", 'C', 4}, {"NAME", 'C', 5}};
  for (int i = 0; i < 10; ++i) spec.rows.push_back({false, {std::to_string(i), "n"}});
  return test::build_dbf(spec);
}

uint16_t header_length_of(const std::string& bytes) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[8]) | static_cast<uint8_t>(bytes[9])
                                                                    << 8);
}

TEST(DbfStorageImage, TakesTheRowsTheFileReallyHolds) {
  const std::string whole = ten_records();
  const size_t header = header_length_of(whole);
  struct Case {
    const char* name;
    std::string bytes;
    int32_t rows;  // -1: refused with the message
    const char* message = "invalid DBF record layout";
  };
  std::string eleven = whole.substr(0, whole.size() - 1) + "*0123new  " + "\x1A";
  const Case cases[] = {
      {"ten records and the end byte", whole, 10},
      {"ten records without the end byte", whole.substr(0, whole.size() - 1), 10},
      {"nine records and one trailing byte", whole.substr(0, header + 90) + "\x1A", 9},
      {"nine records and two trailing bytes", whole.substr(0, header + 90) + "\x1A\x1A", -1},
      {"eleven records under a header of ten", eleven, 10},
      // The table reader refuses it before the image looks at it.
      {"a file shorter than its header", whole.substr(0, header - 1), -1,
       "invalid DBF header length"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    test::write_file(dir / "T.DBF", c.bytes);
    if (c.rows < 0) {
      EXPECT_EQ(error_of([&] { parse_dbf_record_layout(wide(dir / "T.DBF")); }), c.message)
          << c.name;
      continue;
    }
    const std::unique_ptr<Image> image = parse_dbf_record_layout(wide(dir / "T.DBF"));
    EXPECT_EQ(image->row_count, static_cast<uint32_t>(c.rows)) << c.name;
    EXPECT_EQ(image->schema.record_count, static_cast<uint32_t>(c.rows)) << c.name;
    EXPECT_EQ(image->file_size, c.bytes.size()) << c.name;
    EXPECT_EQ(test::text(image->header_bytes), c.bytes.substr(0, header)) << c.name;
    EXPECT_EQ(image->field_offsets, (std::vector<uint32_t>{1, 5})) << c.name;
    EXPECT_EQ(image->rows_per_page, 104857u) << c.name;
    EXPECT_FALSE(image->modified) << c.name;
  }
}

TEST(DbfStorageImage, RefusesFieldsThatDoNotFillTheRecordAfterItsFlag) {
  TempDir dir;
  std::string bytes = ten_records();
  bytes[10] = 9;  // record width 9: the fields fill it with no room for the delete flag
  bytes[11] = 0;
  test::write_file(dir / "T.DBF", bytes);
  EXPECT_EQ(error_of([&] { parse_dbf_record_layout(wide(dir / "T.DBF")); }),
            "invalid DBF record layout");
}

TEST(DbfStorageImage, PagesHoldAboutOneMebibyteOfRows) {
  for (const auto& [field_width, rows_per_page] :
       {std::pair<uint16_t, uint32_t>{99, 10485}, {65534, 16}}) {
    TempDir dir;
    test::DbfSpec spec;
    spec.fields = {{"DATA", 'C', field_width}};
    spec.rows.push_back({false, {"x"}});
    test::write_dbf(dir / "T.DBF", spec);
    EXPECT_EQ(parse_dbf_record_layout(wide(dir / "T.DBF"))->rows_per_page, rows_per_page)
        << field_width;
  }
}

TEST(DbfStorageImage, ReadsStorageBytesOnlyInsideTheFile) {
  TempDir dir;
  const std::string bytes = ten_records();
  test::write_file(dir / "T.DBF", bytes);
  const std::unique_ptr<Image> image = parse_dbf_record_layout(wide(dir / "T.DBF"));
  EXPECT_TRUE(image->mapped_file->has_view());
  std::string tail(3, '\0');
  image->read_storage_bytes(bytes.size() - 3, tail.data(), 3);
  EXPECT_EQ(tail, bytes.substr(bytes.size() - 3));
  EXPECT_EQ(error_of([&] { image->read_storage_bytes(bytes.size() - 2, tail.data(), 3); }),
            "DBF read outside storage image");
  EXPECT_EQ(error_of([&] { image->read_storage_bytes(UINT64_MAX, tail.data(), 3); }),
            "DBF read outside storage image");
  EXPECT_EQ(image->field_index("name"), 1u);
  EXPECT_EQ(error_of([&] { image->field_index("PRICE"); }), "missing DBF field: PRICE");
}

TEST(DbfStorageImage, AFileLargerThan64MebibytesIsReadWithoutAView) {
  TempDir dir;
  const std::string bytes = ten_records();
  test::write_file(dir / "T.DBF", bytes);
  std::filesystem::resize_file(dir / "T.DBF", max_mapped_dbf_bytes + 1);
  const std::shared_ptr<MappedDbfFile> mapped = open_mapped_dbf_file(wide(dir / "T.DBF"));
  EXPECT_FALSE(mapped->has_view());
  EXPECT_EQ(mapped->size, max_mapped_dbf_bytes + 1);
  std::string header(header_length_of(bytes), '\0');
  mapped->read(0, header.data(), header.size());
  EXPECT_EQ(header, bytes.substr(0, header.size()));
  char last = 'x';
  mapped->read(max_mapped_dbf_bytes, &last, 1);
  EXPECT_EQ(last, '\0');
}

TEST(DbfStorageImage, AMissingOrEmptyFileCannotBeMapped) {
  TempDir dir;
  EXPECT_EQ(error_of([&] { parse_dbf_record_layout(wide(dir / "MISSING.DBF")); }),
            "cannot map DBF storage file");
  test::write_file(dir / "EMPTY.DBF", "");
  EXPECT_EQ(error_of([&] { parse_dbf_record_layout(wide(dir / "EMPTY.DBF")); }),
            "cannot map DBF storage file");
}

TEST(DbfStorageImage, AnEvictedFileIsOpenedAnewWhileItsHoldersKeepTheOldOne) {
  TempDir dir;
  test::write_file(dir / "T.DBF", ten_records());
  const std::u16string path = wide(dir / "T.DBF");
  const std::shared_ptr<MappedDbfFile> first = open_mapped_dbf_file(path);
  EXPECT_EQ(open_mapped_dbf_file(path), first);
  evict_mapped_file(path);
  evict_mapped_file(path);  // nothing held: no effect
  evict_mapped_file(wide(dir / "OTHER.DBF"));
  const std::shared_ptr<MappedDbfFile> second = open_mapped_dbf_file(path);
  EXPECT_NE(second, first);
  EXPECT_EQ(first->schema.record_count, 10u);
  EXPECT_EQ(open_mapped_dbf_file(path), second);
}

TEST(DbfStorageImage, CdxRecordNumbersBecomeRowsOfTheOriginalImage) {
  TempDir dir;
  test::write_file(dir / "T.DBF", ten_records());
  const std::unique_ptr<Image> image = parse_dbf_record_layout(wide(dir / "T.DBF"));
  EXPECT_EQ(rows_from_cdx_record_numbers(*image, std::vector<uint32_t>{1, 10, 4}),
            (std::vector<uint32_t>{0, 9, 3}));
  EXPECT_EQ(
      rows_from_cdx_record_numbers(*image, std::vector<std::vector<uint32_t>>{{2}, {}, {3, 1}}),
      (std::vector<std::vector<uint32_t>>{{1}, {}, {2, 0}}));
  image->row_count = 12;  // rows appended in the image do not count
  for (const uint32_t bad : {0u, 11u}) {
    EXPECT_EQ(error_of([&] {
                rows_from_cdx_record_numbers(*image, std::vector<uint32_t>{1, bad});
              }),
              "CDX record outside original image")
        << bad;
  }
  EXPECT_EQ(error_of([&] {
              rows_from_cdx_record_numbers(*image, std::vector<std::vector<uint32_t>>{{1}, {11}});
            }),
            "CDX record outside original image");
}

}  // namespace
}  // namespace pelmora77::data::own_document_storage

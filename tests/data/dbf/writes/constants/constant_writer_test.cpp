// Constant and periodic attribute values written into 1SCONST through a storage image, committed,
// and read back from the files: the rows, their part numbers and the index key the legacy
// platform seeks them by.
#include "data/dbf/writes/constants/constant_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/text/text.h"
#include "core/value/applied/v7_value.h"
#include "metadata/model/application_model.h"
#include "storage/cdx/cdx_reader.h"
#include "storage/dbf/dbf_text.h"
#include "storage/images/commit/storage_image_commit.h"
#include "storage/images/dbf_storage_image.h"
#include "tests/data/dbf/demo_base_fixture.h"
#include "tests/data/dbf/writes/constants/constants_table_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {
namespace constant_writer_cases {

namespace fs = std::filesystem;
using own_document_storage::Image;
using test::error_of;
using test::TempDir;
using test::wide;
using test::constants_table::ConstantRow;
using test::constants_table::write_constants_table;

constexpr char kNoObject[] = "     0   ";
constexpr char kNoDate[] = "        ";
// "dbf-id:" of the 9 bytes "     7   ".
constexpr char16_t kElementSeven[] = u"dbf-id:202020202037202020";

// A live stored row of 1SCONST as read back from the committed file.
struct StoredRow {
  std::string objid;
  std::string id;
  std::string date;
  std::string partno;
  std::string value;
  bool operator==(const StoredRow&) const = default;
};

std::string field(Image& image, uint32_t row, const char* name) {
  const std::vector<uint8_t> bytes = image.field_bytes(row, name, false);
  return std::string(bytes.begin(), bytes.end());
}

// Every live row, in file order.
std::vector<StoredRow> live_rows(const fs::path& folder) {
  std::unique_ptr<Image> image =
      own_document_storage::parse_dbf_record_layout(wide(folder / "1SCONST.DBF"));
  std::vector<StoredRow> rows;
  for (uint32_t row = 0; row < image->row_count; ++row) {
    if (image->is_row_deleted(row, false)) continue;
    rows.push_back({field(*image, row, "OBJID"), field(*image, row, "ID"),
                    field(*image, row, "DATE"), field(*image, row, "PARTNO"),
                    field(*image, row, "VALUE")});
  }
  return rows;
}

// The live rows of one value, as the legacy platform finds them: by the index key OBJID+ID
// (+DATE), skipping deleted rows (the tag has no filter, so their keys stay in it).
std::vector<uint32_t> seek(const fs::path& folder, const std::string& prefix) {
  const std::vector<uint32_t> records =
      database::seek_cdx_prefix(folder / "1SCONST.CDX", "IDD",
                                database::CdxKey(prefix.begin(), prefix.end()), 0, 100, false, true)
          .records;
  std::unique_ptr<Image> image =
      own_document_storage::parse_dbf_record_layout(wide(folder / "1SCONST.DBF"));
  std::vector<uint32_t> live;
  for (const uint32_t record : records) {
    if (!image->is_row_deleted(record - 1, false)) live.push_back(record);
  }
  return live;
}

value::V7Value string_value(const std::u16string& text) {
  value::V7Value value;
  value.kind = value::kind::string;
  value.text = text;
  return value;
}

value::V7Value number_value(const char16_t* number) {
  value::V7Value value;
  value.kind = value::kind::number;
  value.number = number;
  return value;
}

value::V7Value element_value(const char16_t* storage) {
  value::V7Value value;
  value.kind = value::kind::catalog_reference;
  value.has_reference = true;
  value.reference.object_kind = u"catalog";
  value.reference.metadata = u"40";
  value.reference.storage = storage;
  value.reference.identity_mode = value::identity_mode::storage;
  return value;
}

std::string cp1251(const std::u16string& text) {
  return database::encode_dbf_text(utf16_to_utf8(text));
}

std::string padded(const std::string& text) { return text + std::string(23 - text.size(), ' '); }

class ConstantWriterTest : public ::testing::Test {
 protected:
  std::unique_ptr<Image> open() {
    return own_document_storage::parse_dbf_record_layout(wide(dir_ / "1SCONST.DBF"));
  }
  void commit(Image& image) { commit_storage_images(wide(dir_.path()), {&image}); }
  TempDir dir_;
};

// The demo base's organisation name (constant 80, base 36 "28"), a string of 50 characters.
application::ConstantDefinition organisation_name() {
  application::ConstantDefinition constant;
  constant.id = u"80";
  constant.type_code = u"S";
  constant.length = 50;
  return constant;
}

TEST_F(ConstantWriterTest, AConstantOfTheDemoBaseIsRewrittenInPartsAndReadBack) {
  test::write_demo_base_into(dir_.path());
  const std::u16string long_name = u"Общество с ограниченной ответственностью Пелмора";  // 48
  std::u16string error;
  std::unique_ptr<Image> image = open();
  ASSERT_TRUE(
      write_constant_value(*image, {}, organisation_name(), string_value(long_name), u"", error))
      << std::string(error.begin(), error.end());
  commit(*image);

  // The existing row holds the first part; the others are appended after every other constant.
  std::vector<StoredRow> rows = live_rows(dir_.path());
  std::vector<StoredRow> name_rows;
  std::copy_if(rows.begin(), rows.end(), std::back_inserter(name_rows),
               [](const StoredRow& row) { return row.id == "  28"; });
  const std::string stored = cp1251(long_name);
  ASSERT_EQ(name_rows.size(), 3u);
  EXPECT_EQ(name_rows[0], (StoredRow{kNoObject, "  28", kNoDate, "  0", stored.substr(0, 23)}));
  EXPECT_EQ(name_rows[1], (StoredRow{kNoObject, "  28", kNoDate, "  1", stored.substr(23, 23)}));
  EXPECT_EQ(name_rows[2],
            (StoredRow{kNoObject, "  28", kNoDate, "  2", padded(stored.substr(46))}));
  // The platform seeks by the right-aligned ID and finds exactly these rows.
  EXPECT_EQ(seek(dir_.path(), std::string(kNoObject) + "  28").size(), 3u);
  EXPECT_EQ(seek(dir_.path(), std::string(kNoObject) + "28  ").size(), 0u);

  // A shorter value is written over the first part and the rest is deleted; the other constant
  // of the demo base keeps its row.
  image = open();
  ASSERT_TRUE(write_constant_value(*image, {}, organisation_name(), string_value(u"ООО Пелмора"),
                                   u"", error));
  commit(*image);
  rows = live_rows(dir_.path());
  name_rows.clear();
  std::copy_if(rows.begin(), rows.end(), std::back_inserter(name_rows),
               [](const StoredRow& row) { return row.id == "  28"; });
  EXPECT_EQ(name_rows, (std::vector<StoredRow>{
                           {kNoObject, "  28", kNoDate, "  0", padded(cp1251(u"ООО Пелмора"))}}));
  EXPECT_EQ(seek(dir_.path(), std::string(kNoObject) + "  28").size(), 1u);
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                          [](const StoredRow& row) { return row.id == "  29"; }),
            1);

  // A blank value keeps one part of spaces: the constant reads as set to empty, not as never
  // set.
  image = open();
  ASSERT_TRUE(write_constant_value(*image, {}, organisation_name(), string_value(u""), u"", error));
  commit(*image);
  rows = live_rows(dir_.path());
  name_rows.clear();
  std::copy_if(rows.begin(), rows.end(), std::back_inserter(name_rows),
               [](const StoredRow& row) { return row.id == "  28"; });
  EXPECT_EQ(name_rows,
            (std::vector<StoredRow>{{kNoObject, "  28", kNoDate, "  0", std::string(23, ' ')}}));
  EXPECT_EQ(seek(dir_.path(), std::string(kNoObject) + "  28").size(), 1u);
}

TEST_F(ConstantWriterTest, APeriodicConstantGetsARowPerDateBesideItsUndatedRow) {
  write_constants_table(dir_.path(), {{kNoObject, "  28", kNoDate, padded("old")}});
  application::ConstantDefinition rate;
  rate.id = u"80";
  rate.type_code = u"N";
  rate.periodic = true;
  std::u16string error;
  std::unique_ptr<Image> image = open();
  ASSERT_TRUE(write_constant_value(*image, {}, rate, number_value(u"20.5"), u"2024-03-05", error));
  commit(*image);
  EXPECT_EQ(live_rows(dir_.path()),
            (std::vector<StoredRow>{{kNoObject, "  28", kNoDate, "  0", padded("old")},
                                    {kNoObject, "  28", "20240305", "  0", padded("20.5")}}));
  EXPECT_EQ(seek(dir_.path(), std::string(kNoObject) + "  2820240305").size(), 1u);

  image = open();
  EXPECT_EQ(error_of([&] {
              write_constant_value(*image, {}, rate, number_value(u"1"), u"05.03.2024", error);
            }),
            "periodic attribute date is invalid");
}

TEST_F(ConstantWriterTest, APeriodicAttributeValueReplacesOnlyTheRowOfItsDate) {
  // Attribute 46 ("  1A") of element 7 already has a manual value from 2024-01-01 and one set
  // by a document on 2024-03-05.
  const std::string element = "     7   ";
  write_constants_table(dir_.path(),
                        {{element, "  1A", "20240101", padded("     10.00")},
                         {element, "  1A", "20240305", padded("     11.00"), "    12   "}});
  application::MetadataParameter price;
  price.id = u"46";
  price.type_code = u"N";
  price.length = 10;
  price.precision = 2;
  price.periodic = true;
  std::u16string error;
  std::unique_ptr<Image> image = open();
  ASSERT_TRUE(write_periodic_value(*image, {}, price, kElementSeven, u"2024-03-05",
                                   number_value(u"12.5"), error));
  ASSERT_TRUE(write_periodic_value(*image, {}, price, kElementSeven, u"20240101",
                                   number_value(u"9.999"), error));
  commit(*image);
  const std::string twelve = "      12.50" + std::string(12, ' ');
  const std::string ten = "      10.00" + std::string(12, ' ');
  EXPECT_EQ(live_rows(dir_.path()),
            (std::vector<StoredRow>{{element, "  1A", "20240101", "  0", ten},
                                    {element, "  1A", "20240305", "  0", padded("     11.00")},
                                    {element, "  1A", "20240305", "  0", twelve}}));
  EXPECT_EQ(seek(dir_.path(), element + "  1A20240305").size(), 2u);

  // A catalog attribute stores the element's identity.
  application::MetadataParameter warehouse;
  warehouse.id = u"47";
  warehouse.type_code = u"B";
  warehouse.reference_kind = u"catalog";
  warehouse.reference_target = u"40";
  warehouse.reference_resolved = true;
  image = open();
  ASSERT_TRUE(write_periodic_value(*image, {}, warehouse, kElementSeven, u"2024-03-05",
                                   element_value(u"dbf-id:202020202033202020"), error));
  commit(*image);
  EXPECT_EQ(live_rows(dir_.path()).back(),
            (StoredRow{element, "  1B", "20240305", "  0", padded("     3   ")}));
  EXPECT_EQ(seek(dir_.path(), element + "  1B20240305").size(), 1u);
}

TEST_F(ConstantWriterTest, RefusedValuesAndUnstorableIdentitiesChangeNoRow) {
  write_constants_table(dir_.path(), {{kNoObject, "  28", kNoDate, padded("old")}});
  application::ConstantDefinition flag;
  flag.id = u"80";
  flag.type_code = u"Булево";
  application::MetadataParameter price;
  price.id = u"46";
  price.type_code = u"N";
  price.length = 5;
  struct Case {
    const char* what;
    std::function<bool(Image&, std::u16string&)> write;
    const char16_t* error;
  };
  const Case cases[] = {
      {"number for a boolean",
       [&](Image& image, std::u16string& error) {
         return write_constant_value(image, {}, flag, number_value(u"1"), u"", error);
       },
       u"constant-typed-scalar-required"},
      {"identity beyond four base-36 characters",
       [&](Image& image, std::u16string& error) {
         application::ConstantDefinition wide_id = flag;
         wide_id.id = u"1679616";  // "10000"
         return write_constant_value(image, {}, wide_id, value::V7Value{}, u"", error);
       },
       u"constant-storage-identity-invalid"},
      {"object identity not 9 bytes",
       [&](Image& image, std::u16string& error) {
         return write_periodic_value(image, {}, price, u"dbf-id:37", u"2024-03-05",
                                     number_value(u"1"), error);
       },
       u"constant-storage-identity-invalid"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Image> image = open();
    std::u16string error;
    EXPECT_FALSE(c.write(*image, error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_TRUE(image->changed_rows().empty()) << c.what;
  }
  // A table whose layout is not the confirmed one is refused before any row changes.
  std::vector<test::DbfFieldSpec> columns = test::constants_table::confirmed_columns();
  columns[3].length = 30;  // VALUE
  write_constants_table(dir_.path(), {}, false, columns);
  std::unique_ptr<Image> image = open();
  std::u16string error;
  EXPECT_FALSE(
      write_constant_value(*image, {}, organisation_name(), string_value(u"x"), u"", error));
  EXPECT_EQ(error, u"constant-storage-schema-unsupported");
  EXPECT_TRUE(image->changed_rows().empty());
}

TEST_F(ConstantWriterTest, WithoutAnIndexTheRowsAreFoundByReadingTheTable) {
  write_constants_table(dir_.path(),
                        {{kNoObject, "  28", kNoDate, padded("old")},
                         {kNoObject, "  28", kNoDate, padded("stale"), "     0   ", "  1", true}},
                        false);
  std::unique_ptr<Image> image = open();
  std::u16string error;
  ASSERT_TRUE(
      write_constant_value(*image, {}, organisation_name(), string_value(u"new"), u"", error));
  const std::vector<own_document_storage::ChangedRow> changed = image->changed_rows();
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].row, 0u);
  EXPECT_EQ(field(*image, 0, "VALUE"), padded("new"));
  EXPECT_EQ(constant_storage_id(u"46"), "  1A");
  EXPECT_EQ(constant_storage_id(u"0"), "   0");
  EXPECT_EQ(constant_storage_id(u"x1"), "");
}

}  // namespace constant_writer_cases
}  // namespace
}  // namespace pelmora77::data

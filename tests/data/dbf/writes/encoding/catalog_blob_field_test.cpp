// Long attribute values written into the 1SBLOB image: the chain's rows, their reuse, and the
// values and identities the writer refuses.
#include "data/dbf/writes/encoding/catalog_blob_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/value/applied/v7_value.h"
#include "data/dbf/writes/field_change.h"
#include "storage/images/dbf_storage_image.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using test::error_of;

const std::string kBlobOwner = "    12   ";
const std::string kBlobOther = "    13   ";

FieldChange blob_text_change(const std::u16string& field, const std::u16string& text) {
  value::V7Value value;
  value.kind = value::kind::text;
  value.text = text;
  return {field::LogicalFieldRef::attribute_field(field), value};
}

class CatalogBlobFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::DbfSpec spec;
    spec.fields = {{"FIELDID", 'C', 4}, {"OBJID", 'C', 9}, {"BLOCKNO", 'N', 4}, {"BLOCK", 'C', 80}};
    // Another object's block of the same field, which no write here may touch.
    spec.rows.push_back({false, {"   F", kBlobOther, "   0", std::string(80, 'o')}});
    test::write_dbf(dir_ / "1SBLOB.DBF", spec);
    holder_.base_directory = test::wide(dir_.path());
  }

  std::vector<uint32_t> live_rows_of(const std::string& object) {
    std::vector<uint32_t> rows;
    own_document_storage::Image& image = *holder_.image;
    for (uint32_t row = 0; row < image.row_count; ++row) {
      if (!image.is_row_deleted(row, false) &&
          test::text(image.field_bytes(row, "OBJID", false)) == object) {
        rows.push_back(row);
      }
    }
    return rows;
  }
  std::string stored_field(uint32_t row, const char* name) {
    return test::text(holder_.image->field_bytes(row, name, false));
  }

  test::TempDir dir_;
  BlobImageHolder holder_;
};

TEST_F(CatalogBlobFieldTest, AChainIsWrittenInBlocksNumberedFromZero) {
  // 71 bytes fit the first block after the 9-byte length header; 100 need a second one.
  write_catalog_blob_field(holder_, kBlobOwner, blob_text_change(u"15", std::u16string(100, u'ж')));
  const std::vector<uint32_t> rows = live_rows_of(kBlobOwner);
  ASSERT_EQ(rows, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(stored_field(1, "FIELDID"), "   F");
  EXPECT_EQ(stored_field(1, "BLOCKNO"), "   0");
  EXPECT_EQ(stored_field(2, "BLOCKNO"), "   1");
  EXPECT_EQ(stored_field(1, "BLOCK").substr(0, 12), "64       \xE6\xE6\xE6");
  EXPECT_EQ(stored_field(0, "BLOCK"), std::string(80, 'o'));
  EXPECT_EQ(live_rows_of(kBlobOther), std::vector<uint32_t>{0});
}

TEST_F(CatalogBlobFieldTest, RewritesReuseTheOldRowsBeforeTheTableGrows) {
  write_catalog_blob_field(holder_, kBlobOwner, blob_text_change(u"15", std::u16string(100, u'a')));
  write_catalog_blob_field(holder_, kBlobOwner, blob_text_change(u"15", std::u16string(100, u'b')));
  EXPECT_EQ(live_rows_of(kBlobOwner), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(holder_.image->row_count, 3u);
  EXPECT_EQ(stored_field(1, "BLOCK").substr(9, 3), "bbb");
  // A shorter value leaves the surplus row deleted; a longer one appends.
  write_catalog_blob_field(holder_, kBlobOwner, blob_text_change(u"15", u"short"));
  EXPECT_EQ(live_rows_of(kBlobOwner).size(), 1u);
  EXPECT_EQ(holder_.image->row_count, 3u);
  write_catalog_blob_field(holder_, kBlobOwner, blob_text_change(u"15", std::u16string(200, u'c')));
  EXPECT_EQ(live_rows_of(kBlobOwner).size(), 3u);
  EXPECT_EQ(holder_.image->row_count, 4u);
  // An empty value is the chain of an empty text: no block at all.
  value::V7Value empty;
  empty.kind = value::kind::empty;
  write_catalog_blob_field(holder_, kBlobOwner,
                           {field::LogicalFieldRef::attribute_field(u"15"), empty});
  EXPECT_TRUE(live_rows_of(kBlobOwner).empty());
  EXPECT_EQ(live_rows_of(kBlobOther), std::vector<uint32_t>{0});
}

TEST_F(CatalogBlobFieldTest, ValuesFieldNumbersAndIdentitiesItRefuses) {
  value::V7Value reference;
  reference.kind = value::kind::catalog_reference;
  reference.has_reference = true;
  value::V7Value number;
  number.kind = value::kind::number;
  number.number = u"5";
  struct Case {
    const char* name;
    std::string identity;
    FieldChange change;
    std::string error;
  };
  const Case cases[] = {
      {"a reference",
       kBlobOwner,
       {field::LogicalFieldRef::attribute_field(u"15"), reference},
       "BLOB value is not a string"},
      {"a number",
       kBlobOwner,
       {field::LogicalFieldRef::attribute_field(u"15"), number},
       "BLOB value is not a string"},
      {"a field name that is no number", kBlobOwner, blob_text_change(u"Notes", u"x"),
       "invalid stoul argument"},
      {"a field number past 32 bits", kBlobOwner, blob_text_change(u"99999999999", u"x"),
       "stoul argument out of range"},
      {"an identity of 8 bytes", "   12   ", blob_text_change(u"15", u"x"),
       "BLOB object id must contain exactly 9 raw bytes"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of([&] { write_catalog_blob_field(holder_, c.identity, c.change); }), c.error)
        << c.name;
  }
  // Nothing was written: the image, when opened, holds only the other object's row.
  if (holder_.image) {
    EXPECT_TRUE(holder_.image->overlay.empty());
  }
}

}  // namespace
}  // namespace pelmora77::data

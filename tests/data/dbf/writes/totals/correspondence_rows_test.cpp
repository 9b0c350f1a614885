#include "data/dbf/writes/totals/correspondence_rows.h"

#include <gtest/gtest.h>

#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using own_document_storage::Image;
using test::TempDir;
using test::wide;

const CorrespondenceRowKey kCorrespondenceSale{"20240101", "      A41", "      A60", "1", "3"};

// Rows 0 and 2 hold kCorrespondenceSale; row 1 the same accounts on another date.
std::unique_ptr<Image> correspondence_image(const TempDir& dir) {
  test::DbfSpec spec;
  spec.fields = {{"DATE", 'D', 8},    {"ACCDTID", 'C', 9}, {"ACCKTID", 'C', 9}, {"CURRID", 'C', 9},
                 {"KIND", 'C', 1},    {"DTFLAGS", 'C', 1}, {"KTFLAGS", 'C', 1}, {"OB1", 'N', 15, 2},
                 {"OB2", 'N', 15, 2}, {"OB3", 'N', 15, 2}};
  const std::string amount = "          10.00";
  spec.rows = {
      {false,
       {"20240101", "      A41", "      A60", "     0   ", "1", "1", "3", amount, amount, amount}},
      {false,
       {"20240102", "      A41", "      A60", "     0   ", "1", "1", "3", amount, amount, amount}},
      {false,
       {"20240101", "      A41", "      A60", "     0   ", "1", "1", "3", amount, amount, amount}}};
  test::write_dbf(dir / "CORR.DBF", spec);
  return own_document_storage::parse_dbf_record_layout(wide(dir / "CORR.DBF"));
}

TEST(CorrespondenceRows, TheKeyPrefixesEveryPartWithItsLength) {
  EXPECT_EQ(correspondence_key(kCorrespondenceSale),
            "8:20240101|9:      A41|9:      A60|9:     0   |1:1|1:1|1:3|");
}

TEST(CorrespondenceRows, RowsAreFoundWithAndWithoutAnIndexAndWrittenWithZeroTurnovers) {
  TempDir dir;
  auto image = correspondence_image(dir);
  CorrespondenceIndex index;
  for (CorrespondenceIndex* used : {static_cast<CorrespondenceIndex*>(nullptr), &index}) {
    EXPECT_EQ(find_correspondence_row(*image, kCorrespondenceSale, used), 0u);
  }
  EXPECT_TRUE(index.built);
  EXPECT_EQ(index.rows.size(), 2u);

  const CorrespondenceRowKey later{"20240301", "      A41", "      A60", "1", "3"};
  EXPECT_EQ(find_correspondence_row(*image, later, &index), std::nullopt);
  const uint32_t row = write_totals_rows(*image, later, &index);
  EXPECT_EQ(row, 3u);
  EXPECT_EQ(test::text(image->field_bytes(row, "CURRID", false)), "     0   ");
  EXPECT_EQ(test::text(image->field_bytes(row, "KIND", false)), "1");
  EXPECT_EQ(test::text(image->field_bytes(row, "OB2", false)), "           0.00");
  for (CorrespondenceIndex* used : {static_cast<CorrespondenceIndex*>(nullptr), &index}) {
    EXPECT_EQ(find_correspondence_row(*image, later, used), 3u);
  }
}

TEST(CorrespondenceRows, AnIndexedRowDeletedSinceIsDroppedAndTheTableScanned) {
  TempDir dir;
  auto image = correspondence_image(dir);
  CorrespondenceIndex index;
  ASSERT_EQ(find_correspondence_row(*image, kCorrespondenceSale, &index), 0u);
  image->mark_row_deleted(0);
  EXPECT_EQ(find_correspondence_row(*image, kCorrespondenceSale, &index), 2u);
  EXPECT_EQ(index.rows.at(correspondence_key(kCorrespondenceSale)), 2u);
  image->mark_row_deleted(2);
  EXPECT_EQ(find_correspondence_row(*image, kCorrespondenceSale, &index), std::nullopt);
  EXPECT_EQ(index.rows.count(correspondence_key(kCorrespondenceSale)), 0u);
}

}  // namespace
}  // namespace pelmora77::data

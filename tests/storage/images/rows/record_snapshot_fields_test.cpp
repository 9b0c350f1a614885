// Lazily filled field slots over the records of a storage image.
#include "storage/images/rows/record_snapshot_fields.h"

#include <gtest/gtest.h>

#include "storage/images/dbf_storage_image.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using test::error_of;
using test::wide;

// DOCID C9, SUM N10.2, RATE F6.2, MARK L1: record width 27.
class RecordSnapshotFieldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::DbfSpec spec;
    spec.fields = {{"DOCID", 'C', 9}, {"SUM", 'N', 10, 2}, {"RATE", 'F', 6, 2}, {"MARK", 'L', 1}};
    spec.rows = {{false, {"     1   ", "     12.50", "  1.25", "T"}}};
    test::write_dbf(dir_ / "1SENTRY.DBF", spec);
    image_ = own_document_storage::parse_dbf_record_layout(wide(dir_ / "1SENTRY.DBF"));
  }

  test::TempDir dir_;
  std::unique_ptr<own_document_storage::Image> image_;
};

TEST_F(RecordSnapshotFieldsTest, FieldInfoByName) {
  struct Case {
    const char* name;
    bool present;
    uint32_t index, offset, width;
    bool numeric;
  } cases[] = {{"docid", true, 0, 1, 9, false},
               {"SUM", true, 1, 10, 10, true},
               {"RATE", true, 2, 20, 6, true},
               {"MARK", true, 3, 26, 1, false},
               {"NONE", false, 0, 0, 0, false}};
  for (const Case& c : cases) {
    const ColumnSlot slot = dbf_field_info(image_->schema, c.name);
    EXPECT_EQ(slot.present, c.present) << c.name;
    EXPECT_EQ(slot.index, c.index) << c.name;
    EXPECT_EQ(slot.offset, c.offset) << c.name;
    EXPECT_EQ(slot.width, c.width) << c.name;
    EXPECT_EQ(slot.numeric, c.numeric) << c.name;
  }
}

TEST_F(RecordSnapshotFieldsTest, SlotsAreFoundOnceAndReadFromSnapshotsAndRows) {
  RecordSnapshotFields fields(*image_);
  EXPECT_EQ(fields.slot(1, "SUM").offset, 10u);
  // A filled slot is kept: the name of a later call is not looked up again.
  EXPECT_EQ(fields.slot(1, "DOCID").offset, 10u);

  const auto committed = image_->committed_row(0);
  const std::vector<uint8_t> record(committed.begin(), committed.end());
  EXPECT_EQ(fields.snapshot_text(0, "DOCID", record), "     1   ");
  EXPECT_EQ(fields.snapshot_text(1, "SUM", record), "     12.50");
  image_->write_field(0, "SUM", "     99.00");
  EXPECT_EQ(fields.image_row_text(0, 1, "SUM"), "     99.00");

  std::vector<uint8_t> short_record(record.begin(), record.end() - 1);
  EXPECT_EQ(error_of([&] { fields.snapshot_text(0, "DOCID", short_record); }),
            "DBF record snapshot shape is invalid");
  EXPECT_EQ(error_of([&] { fields.snapshot_text(5, "NONE", record); }), "missing DBF field: NONE");
  EXPECT_EQ(error_of([&] { fields.image_row_text(0, 5, "NONE"); }), "missing DBF field: NONE");
}

}  // namespace
}  // namespace pelmora77::data

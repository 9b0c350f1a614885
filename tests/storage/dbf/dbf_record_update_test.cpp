#include "storage/dbf/dbf_record_update.h"

#include <gtest/gtest.h>

#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"

namespace pelmora77::database {
namespace {

using test::TempDir;

test::DbfSpec accounts() {
  test::DbfSpec spec;
  spec.fields = {{"ID", 'C', 9, 0}, {"DESCR", 'C', 10, 0}, {"SUM", 'N', 8, 2}, {"QTY", 'N', 5, 0}};
  spec.rows = {{false, {"     1", "first", "", ""}},
               {false, {"     2", "second", "12.50", "3"}},
               {true, {"     3", "gone", "1.00", "1"}}};
  return spec;
}

class DbfRecordUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    original_ = test::build_dbf(accounts());
    test::write_file(table(), original_);
  }
  std::filesystem::path table() const { return dir_.path() / "1SACCS.DBF"; }
  size_t record_offset(size_t index) const { return 32 + 32 * 4 + 1 + index * 33; }
  bool temporary_left() const {
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      if (entry.path().filename().string().find(".lintra-txn-") != std::string::npos) return true;
    }
    return false;
  }
  TempDir dir_;
  std::string original_;
};

TEST_F(DbfRecordUpdateTest, ChangesOnlyTheNamedFieldsAndBlankNumbers) {
  const DbfWriteResult result = write_dbf_records(table(), 0, {{"descr", "new"}});
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_EQ(result.code, "ok");
  EXPECT_EQ(result.message, "");
  std::string expected = original_;
  const size_t at = record_offset(0);
  expected.replace(at + 1 + 9, 10, "new       ");
  expected.replace(at + 1 + 19, 8, "    0.00");
  expected.replace(at + 1 + 27, 5, "    0");
  EXPECT_EQ(test::read_file(table()), expected);
  EXPECT_EQ(expected.back(), '\x1A');
  EXPECT_FALSE(temporary_left());

  const DbfWriteResult twice = write_dbf_records(table(), 1, {{"SUM", "1.5"}, {"Sum", "7.25"}});
  ASSERT_TRUE(twice.ok) << twice.message;
  EXPECT_EQ(test::read_file(table()).substr(record_offset(1) + 1 + 19, 8), "    7.25");
}

TEST_F(DbfRecordUpdateTest, RefusedUpdatesLeaveTheTableAsItWas) {
  struct Case {
    uint32_t record;
    std::vector<DbfFieldUpdate> updates;
    std::string message;
  };
  const std::vector<Case> cases{
      {0, {{"DESCR", "ok"}, {"iddoc", "x"}}, "storage identity is immutable"},
      {0, {{"Id", "x"}}, "storage identity is immutable"},
      {3, {{"DESCR", "x"}}, "DBF record index is out of range"},
      {2, {{"DESCR", "x"}}, "DBF record is deleted"},
      {0, {}, "empty DBF update"},
      {0, {{"NOPE", "x"}}, "unknown DBF column: NOPE"},
  };
  for (const Case& c : cases) {
    const DbfWriteResult result = write_dbf_records(table(), c.record, c.updates);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, "write-error");
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(test::read_file(table()), original_);
    EXPECT_FALSE(temporary_left());
  }
  const DbfWriteResult too_long = write_dbf_records(table(), 0, {{"DESCR", "far too long text"}});
  EXPECT_EQ(too_long.code, "write-error");
  EXPECT_EQ(test::read_file(table()), original_);
  const DbfWriteResult missing = write_dbf_records(dir_.path() / "NONE.DBF", 0, {{"DESCR", "x"}});
  EXPECT_EQ(missing.code, "write-error");
}

// Any flag byte but '*' marks a live record; the update keeps it as it is.
TEST_F(DbfRecordUpdateTest, AnyFlagButTheDeleteMarkIsLiveAndKept) {
  std::string flagged = original_;
  flagged[record_offset(1)] = '#';
  test::write_file(table(), flagged);
  const DbfWriteResult result = write_dbf_records(table(), 1, {{"DESCR", "kept"}});
  ASSERT_TRUE(result.ok) << result.message;
  std::string expected = flagged;
  expected.replace(record_offset(1) + 1 + 9, 10, "kept      ");
  EXPECT_EQ(test::read_file(table()), expected);
}

// A record longer than its fields reads, but cannot be rewritten field by field.
TEST_F(DbfRecordUpdateTest, RecordsLongerThanTheirFieldsAreRefused) {
  std::string longer = original_;
  longer[10] = 34;
  test::write_file(table(), longer);
  const DbfWriteResult result = write_dbf_records(table(), 0, {{"DESCR", "x"}});
  EXPECT_EQ(result.code, "write-error");
  EXPECT_EQ(result.message, "DBF schema does not match record width");
  EXPECT_EQ(test::read_file(table()), longer);
}

TEST_F(DbfRecordUpdateTest, DamagedHeadersAreRefused) {
  std::string damaged = original_;
  damaged[10] = 99;  // record length disagrees with the fields
  test::write_file(table(), damaged);
  const DbfWriteResult result = write_dbf_records(table(), 0, {{"DESCR", "x"}});
  EXPECT_EQ(result.code, "write-error");
  EXPECT_EQ(test::read_file(table()), damaged);
  test::write_file(table(), original_.substr(0, 20));
  EXPECT_EQ(write_dbf_records(table(), 0, {{"DESCR", "x"}}).code, "write-error");
}

}  // namespace
}  // namespace pelmora77::database

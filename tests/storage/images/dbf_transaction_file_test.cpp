// Single-table rewrites: what each change writes, what each refusal leaves, and the lease, the
// disk flush and the read-back around the replace.
#include "storage/images/dbf_transaction_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fault_injection.h"
#include "storage/dbf/dbf_table.h"
#include "storage/transaction/file_rewrite.h"
#include "storage/transaction/file_transaction.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

namespace fs = std::filesystem;
namespace fault = platform::fault;
using test::wide;

constexpr size_t header_length = 32 + 2 * 32 + 1;
constexpr size_t record_length = 1 + 6 + 10;

class DbfTransactionFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::DbfSpec spec;
    spec.fields = {{"ID", 'C', 6, 0}, {"DESCR", 'C', 10, 0}};
    spec.rows = {{false, {"     1", "first"}}, {false, {"     2", "second"}}};
    original_ = test::build_dbf(spec);
    test::write_file(table(), original_);
  }
  fs::path table() const { return dir_ / "SC123.DBF"; }
  std::u16string target() const { return wide(table()); }
  std::string content() const { return test::read_file(table()); }
  std::vector<std::string> folder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      const std::string name = entry.path().filename().string();
      if (name != ".pelmora77-write.lock") names.push_back(name);
    }
    return names;
  }
  test::TempDir dir_;
  std::string original_;
};

TEST_F(DbfTransactionFileTest, MarksOneRecordAndNothingElse) {
  const DbfTransactionResult first = mark_dbf_record_deleted(target(), 0);
  ASSERT_TRUE(first.ok) << first.message;
  EXPECT_EQ(first.code, "ok");
  EXPECT_EQ(first.message, "");
  std::string expected = original_;
  expected[header_length] = '*';
  EXPECT_EQ(content(), expected);
  EXPECT_EQ(folder(), std::vector<std::string>{"SC123.DBF"});
  ASSERT_TRUE(mark_dbf_record_deleted(target(), 1).ok);
  expected[header_length + record_length] = '*';
  EXPECT_EQ(content(), expected);
}

TEST_F(DbfTransactionFileTest, AppliesTheChangeToTheWholeFile) {
  const DbfTransactionResult result = write_dbf_transaction_file(
      target(), [](const database::Table& layout, std::vector<uint8_t>& file) {
        EXPECT_EQ(layout.record_length, record_length);
        EXPECT_EQ(file.size(), header_length + 2 * record_length + 1);
        file[header_length + 1 + 6] = 'F';
      });
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_EQ(content().substr(header_length + 7, 5), "First");
}

// Each refusal before the replace leaves the table and its folder as they were.
TEST_F(DbfTransactionFileTest, RefusalsLeaveTheTableAndFolderAsTheyWere) {
  const auto change_elsewhere = [&](const database::Table&, std::vector<uint8_t>&) {
    test::write_file(table(), original_ + "another writer");
  };
  struct Case {
    const char* name;
    std::function<DbfTransactionResult()> call;
    std::string message;
    std::string table_after;
  };
  const std::vector<Case> cases = {
      {"beyond the end", [&] { return mark_dbf_record_deleted(target(), 3); },
       "truncated DBF record", original_},
      // One past the last record is the end mark, not a record.
      {"on the end mark", [&] { return mark_dbf_record_deleted(target(), 2); },
       "truncated DBF record", original_},
      {"refused change",
       [&] {
         return write_dbf_transaction_file(
             target(), [](const database::Table&, std::vector<uint8_t>&) {
               throw std::runtime_error("storage identity is immutable");
             });
       },
       "storage identity is immutable", original_},
      {"changed meanwhile", [&] { return write_dbf_transaction_file(target(), change_elsewhere); },
       "input changed during read: " + table().string(), original_ + "another writer"},
      {"missing", [&] { return mark_dbf_record_deleted(wide(dir_ / "NONE.DBF"), 0); },
       "selected file disappeared: " + (dir_ / "NONE.DBF").string(), original_},
  };
  for (const Case& c : cases) {
    test::write_file(table(), original_);
    const DbfTransactionResult result = c.call();
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_EQ(result.code, "write-error") << c.name;
    EXPECT_EQ(result.message, c.message) << c.name;
    EXPECT_EQ(content(), c.table_after) << c.name;
    EXPECT_EQ(folder(), std::vector<std::string>{"SC123.DBF"}) << c.name;
  }
}

// The temporary file reaches the disk before it replaces the table: a failed flush stops the
// rewrite with the table untouched.
TEST_F(DbfTransactionFileTest, AFailedDiskFlushStopsBeforeTheReplace) {
  fault::FaultPlan plan(fault::operation_bit(fault::Operation::flush), 1, 5);
  const DbfTransactionResult result = mark_dbf_record_deleted(target(), 0);
  EXPECT_EQ(plan.failures(), 1u);
  EXPECT_EQ(result.code, "write-error");
  EXPECT_EQ(result.message, "cannot flush DBF transaction file");
  EXPECT_EQ(content(), original_);
  EXPECT_EQ(folder(), std::vector<std::string>{"SC123.DBF"});
}

// A failure after the replace says that the table was replaced.
TEST_F(DbfTransactionFileTest, AFailedReadBackSaysTheTableWasReplaced) {
  const DbfTransactionResult result =
      write_dbf_transaction_file(target(), [](const database::Table&, std::vector<uint8_t>& file) {
        file[8] = 0;  // header length 0: the new file does not read back
        file[9] = 0;
      });
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.code, "write-error");
  EXPECT_EQ(result.message, "invalid DBF header length; the table was replaced");
  EXPECT_EQ(content().substr(10), original_.substr(10));
  EXPECT_EQ(folder(), std::vector<std::string>{"SC123.DBF"});
}

// The rewrite holds the base's write lease for the table: a transaction over it keeps the
// rewrite out (without a lease wait time, at once).
TEST_F(DbfTransactionFileTest, ATransactionOverTheTableKeepsTheRewriteOut) {
  {
    database::FileTransaction transaction(
        wide(dir_.path()), {target()}, database::CommitMode::durable, database::LockMode::shared);
    const DbfTransactionResult result = mark_dbf_record_deleted(target(), 0);
    EXPECT_EQ(result.code, "write-error");
    EXPECT_EQ(result.message, "LockFileEx failed: 33");
    EXPECT_EQ(content(), original_);
  }
  const DbfTransactionResult after = mark_dbf_record_deleted(target(), 0);
  EXPECT_TRUE(after.ok) << after.message;
}

TEST(DbfRewriteTemporaryName, BesideTheTableAndNeverTheSameTwice) {
  const fs::path table = fs::path("base") / "SC123.DBF";
  const fs::path first = database::rewrite_temporary_path(table);
  const fs::path second = database::rewrite_temporary_path(table);
  EXPECT_EQ(first.parent_path(), table.parent_path());
  EXPECT_EQ(first.filename().string().rfind("SC123.DBF.lintra-txn-", 0), 0u);
  EXPECT_EQ(first.extension(), ".tmp");
  EXPECT_NE(first, second);
  EXPECT_TRUE(database::is_rewrite_temporary_name(first.filename().u16string()));
  struct Case {
    const char16_t* name;
    bool temporary;
  };
  const Case cases[] = {{u"SC1.DBF.lintra-txn-42.tmp", true},
                        {u"SC1.DBF.lintra-txn-4x.tmp", false},
                        {u"SC1.DBF.lintra-txn-.tmp", false},
                        {u".lintra-txn-42.tmp", false},
                        {u"SC1.DBF.lintra-txn-42", false},
                        {u"SC1.DBF.tmp", false},
                        {u"SC1.DBF", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(database::is_rewrite_temporary_name(c.name), c.temporary)
        << fs::path(c.name).string();
  }
}

}  // namespace
}  // namespace pelmora77::data

// A helper process commits a five-file change and is killed at each step of the commit in turn;
// after every kill, recovery must leave every file entirely old or entirely new. Also: writers
// in two processes serialise through the lock file, and readers wait for or refuse a writer of
// another process.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/child_process.h"
#include "platform/process_info.h"
#include "storage/dbf/dbf_record_update.h"
#include "storage/transaction/file_rewrite.h"
#include "storage/transaction/file_transaction.h"
#include "storage/transaction/read_coordination.h"
#include "storage/transaction/system_failure.h"
#include "storage/transaction/transaction_recovery.h"
#include "storage/transaction/write_lock.h"
#include "tests/storage/transaction/fixture_outcome.h"
#include "tests/storage/transaction/lease_timeout.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::database {
namespace {

using test::text;
using test::wide;

namespace fs = std::filesystem;
namespace fixture = test::crash_fixture;
using fixture::classify;
using fixture::Outcome;
using fixture::write_old_state;

std::u16string helper_path() {
  fs::path self = to_fs_path(platform::current_executable_path());
#ifdef _WIN32
  return wide(self.parent_path() / "storage_transaction_helper.exe");
#else
  return wide(self.parent_path() / "storage_transaction_helper");
#endif
}

uint32_t run_helper(const std::vector<std::u16string>& arguments) {
  platform::ChildProcess child;
  EXPECT_TRUE(child.start(helper_path(), arguments));
  const auto code = child.wait(120000);
  EXPECT_TRUE(code.has_value()) << "helper did not finish";
  return code.value_or(999);
}

void crash_at_every_step(const std::u16string& mode) {
  int old_states = 0;
  int new_states = 0;
  for (int step = 1;; ++step) {
    ASSERT_LT(step, 400) << "the commit never finished";
    test::TempDir dir;
    write_old_state(dir.path());
    const uint32_t code =
        run_helper({u"commit", wide(dir.path()), mode, from_fs_path(std::to_string(step))});
    if (code == 0) {
      ASSERT_GT(step, 10) << "the commit reports too few steps to test";
      EXPECT_EQ(classify(dir.path()), Outcome::new_state);
      break;
    }
    ASSERT_EQ(code, platform::killed_exit_code) << "step " << step;
    recover_transaction_root(wide(dir.path()));
    EXPECT_NO_THROW(require_no_pending_transactions(wide(dir.path()))) << "step " << step;
    const Outcome outcome = classify(dir.path());
    ASSERT_NE(outcome, Outcome::mixed) << "step " << step;
    (outcome == Outcome::old_state ? old_states : new_states) += 1;
  }
  EXPECT_GT(old_states, 0);
  EXPECT_GT(new_states, 0);
}

TEST(TransactionCrash, EveryStepOfADurableCommitRecoversToOldOrNew) {
  crash_at_every_step(u"durable");
}

TEST(TransactionCrash, EveryStepOfALogicalCommitRecoversToOldOrNew) {
  crash_at_every_step(u"logical");
}

// A table rewritten through a temporary file, the writer killed at each of its steps (in the
// middle of the temporary file, after it, between its flush and the replace, after the
// replace): the table is always whole, old or new, and the next writer gets its lease.
TEST(TransactionCrash, TableRewriteKilledAtEveryStepLeavesTheTableWhole) {
  test::DbfSpec spec;
  spec.fields = {{"ID", 'C', 9, 0}, {"DESCR", 'C', 2000, 0}};
  spec.rows = {{false, {"     1", "first"}}, {false, {"     2", "second"}}};
  const std::string old_table = test::build_dbf(spec);
  std::string new_table;
  {
    test::TempDir dir;
    test::write_file(dir / "SC1.DBF", old_table);
    ASSERT_EQ(run_helper({u"rewrite", wide(dir / "SC1.DBF"), u"DESCR", u"changed", u"0"}), 0u);
    new_table = test::read_file(dir / "SC1.DBF");
    ASSERT_NE(new_table, old_table);
  }
  int old_states = 0;
  int new_states = 0;
  for (int step = 1;; ++step) {
    ASSERT_LT(step, 50) << "the rewrite never finished";
    test::TempDir dir;
    test::write_file(dir / "SC1.DBF", old_table);
    const uint32_t code = run_helper({u"rewrite", wide(dir / "SC1.DBF"), u"DESCR", u"changed",
                                      from_fs_path(std::to_string(step))});
    if (code == 0) {
      ASSERT_GE(step, 4) << "the rewrite reports too few steps to test";
      EXPECT_EQ(test::read_file(dir / "SC1.DBF"), new_table);
      break;
    }
    ASSERT_EQ(code, platform::killed_exit_code) << "step " << step;
    const std::string table = test::read_file(dir / "SC1.DBF");
    ASSERT_TRUE(table == old_table || table == new_table) << "step " << step;
    (table == old_table ? old_states : new_states) += 1;
    // Its temporary file goes at the next reader's admission.
    EXPECT_TRUE(acquire_read_coordination_lock(wide(dir.path()))) << "step " << step;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
      EXPECT_FALSE(is_rewrite_temporary_name(entry.path().filename().u16string()))
          << "step " << step << ": " << entry.path().filename().string();
    }
    // The killed writer's leases died with it.
    EXPECT_TRUE(write_dbf_records(dir / "SC1.DBF", 1, {{"DESCR", "next"}}).ok) << "step " << step;
  }
  EXPECT_GT(old_states, 0);
  EXPECT_GT(new_states, 0);
}

TEST(TransactionCrash, TwoProcessesCommittingToOneBaseBothSurvive) {
  test::TempDir dir;
  test::write_file(dir / "shared.dbf", "start:");
  platform::ChildProcess first;
  platform::ChildProcess second;
  ASSERT_TRUE(
      first.start(helper_path(), {u"append", wide(dir.path()), u"shared.dbf", u"15", u"a"}));
  ASSERT_TRUE(
      second.start(helper_path(), {u"append", wide(dir.path()), u"shared.dbf", u"15", u"b"}));
  const auto failure_of = [&](const char* byte) {
    const fs::path error = dir / ("append-" + std::string(byte) + ".error");
    return fs::exists(error) ? test::read_file(error) : std::string("no failure recorded");
  };
  EXPECT_EQ(first.wait(120000), std::optional<uint32_t>(0)) << failure_of("a");
  EXPECT_EQ(second.wait(120000), std::optional<uint32_t>(0)) << failure_of("b");
  const std::string result = test::read_file(dir / "shared.dbf");
  ASSERT_EQ(result.size(), 6u + 30u);
  EXPECT_EQ(result.substr(0, 6), "start:");
  EXPECT_EQ(std::count(result.begin(), result.end(), 'a'), 15 + 1);  // "start:" has one 'a'
  EXPECT_EQ(std::count(result.begin(), result.end(), 'b'), 15);
  EXPECT_FALSE(fs::exists(dir / ".pelmora77-file-transaction"));
}

// Another process holds a role until the test creates its release file.
class HeldByOtherProcess {
 public:
  HeldByOtherProcess(const test::TempDir& dir, std::vector<std::u16string> arguments)
      : marker_(dir / "held.marker"), release_(dir / "held.release") {
    arguments.push_back(wide(marker_));
    arguments.push_back(wide(release_));
    EXPECT_TRUE(child_.start(helper_path(), arguments));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(marker_) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(fs::exists(marker_));
  }
  ~HeldByOtherProcess() {
    release();
    child_.wait(60000);
  }
  void release() { test::write_file(release_, "1"); }
  void release_after(std::chrono::milliseconds delay) {
    releaser_ = std::jthread([this, delay] {
      std::this_thread::sleep_for(delay);
      release();
    });
  }

 private:
  fs::path marker_;
  fs::path release_;
  platform::ChildProcess child_;
  std::jthread releaser_;
};

TEST(ReadCoordinationAcrossProcesses, ReaderRefusesThenWaitsForAWriterOfAnotherProcess) {
  test::TempDir dir;
  test::write_file(dir / "table.dbf", "rows");
  HeldByOtherProcess writer(dir, {u"write-hold", wide(dir.path()), u"table.dbf"});
  try {
    acquire_read_coordination_lock(wide(dir.path()));
    FAIL() << "a reader was admitted beside a writer";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), kSystemCallFailed);
    EXPECT_EQ(failure.system_error(), platform::error_lock_violation);
  }
  test::LeaseTimeout timeout(20000);
  writer.release_after(std::chrono::milliseconds(300));
  const auto started = std::chrono::steady_clock::now();
  auto lock = acquire_read_coordination_lock(wide(dir.path()));
  EXPECT_TRUE(lock);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(250));
}

TEST(ReadCoordinationAcrossProcesses, TwoReadersTogetherAndAWriterWaitsForThem) {
  test::TempDir dir;
  test::write_file(dir / "table.dbf", "rows");
  HeldByOtherProcess reader(dir, {u"read-hold", wide(dir.path())});
  {
    test::LeaseTimeout timeout(0);
    EXPECT_TRUE(acquire_read_coordination_lock(wide(dir.path())));
  }
  EXPECT_THROW(FileTransaction(wide(dir.path()), {wide(dir / "table.dbf")}, CommitMode::durable,
                               LockMode::shared),
               std::runtime_error);
  test::LeaseTimeout timeout(20000);
  reader.release_after(std::chrono::milliseconds(300));
  FileTransaction writer(wide(dir.path()), {wide(dir / "table.dbf")}, CommitMode::durable,
                         LockMode::shared);
  writer.stage_image(wide(dir / "table.dbf"), {'n', 'e', 'w'});
  writer.commit();
  EXPECT_EQ(test::read_file(dir / "table.dbf"), "new");
}

}  // namespace
}  // namespace pelmora77::database

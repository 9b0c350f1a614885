#include "storage/transaction/file_transaction.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/fault_injection.h"
#include "platform/file_system.h"
#include "storage/transaction/commit_steps.h"
#include "storage/transaction/journal_files.h"
#include "storage/transaction/read_coordination.h"
#include "storage/transaction/system_failure.h"
#include "storage/transaction/transaction_manifest.h"
#include "storage/transaction/transaction_recovery.h"
#include "storage/transaction/transaction_root.h"
#include "storage/transaction/write_lock.h"
#include "tests/storage/transaction/lease_timeout.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::database {
namespace {

using test::bytes;
using test::error_of;
using test::system_failure_of;
using test::wide;

namespace fs = std::filesystem;

// Throws at the n-th time a named step is reached (n counts from 1), while installed.
class FailAtStep {
 public:
  FailAtStep(const char* step, int occurrence) {
    step_ = step;
    remaining_ = occurrence;
    previous_ = set_commit_step_observer(&FailAtStep::observe);
  }
  ~FailAtStep() { set_commit_step_observer(previous_); }

 private:
  static void observe(const char* step) {
    if (std::strcmp(step, step_) == 0 && --remaining_ == 0)
      throw std::runtime_error(std::string("injected at ") + step);
  }
  static inline const char* step_ = nullptr;
  static inline int remaining_ = 0;
  CommitStepObserver previous_ = nullptr;
};

class FileTransactionTest : public ::testing::Test {
 protected:
  FileTransactionTest() {
    test::write_file(dir_ / "a.dbf", "old a");
    test::write_file(dir_ / "b.cdx", "old b");
    test::write_file(dir_ / "c.dbf", "old c");
  }
  std::u16string root() const { return wide(dir_.path()); }
  std::u16string file(const char* name) const { return wide(dir_ / name); }
  std::string content(const char* name) const { return test::read_file(dir_ / name); }
  fs::path journal_root() const { return dir_ / ".pelmora77-file-transaction"; }
  test::TempDir dir_;
};

TEST_F(FileTransactionTest, NothingStagedFailsAndLeavesNoJournal) {
  {
    FileTransaction transaction(root(), {file("a.dbf"), wide(dir_ / "." / "a.dbf")},
                                CommitMode::durable, LockMode::shared);
    EXPECT_EQ(error_of([&] { transaction.commit(); }), "transaction has no staged files");
  }
  EXPECT_FALSE(fs::exists(journal_root()));
  EXPECT_EQ(content("a.dbf"), "old a");
}

TEST_F(FileTransactionTest, LogicalCommitWritesSlotsAndVersionAndKeepsTheJournal) {
  std::u16string journal;
  {
    FileTransaction transaction(root(), {file("a.dbf"), file("b.cdx")}, CommitMode::logical,
                                LockMode::shared);
    transaction.stage_image(file("a.dbf"), bytes("new a"));
    transaction.stage_delta(file("b.cdx"),
                            DeltaJournal{5, 5, {DeltaPatch{0, bytes("old"), bytes("NEW")}}});
    transaction.create_file(file("c2.dbf"), bytes("created"));
    transaction.commit();
    journal = transaction.journal();
    EXPECT_EQ(error_of([&] { transaction.commit(); }), "transaction is already committed");
    EXPECT_EQ(error_of([&] { transaction.stage_deletion(file("a.dbf")); }),
              "transaction is already committed");
  }
  const TransactionManifest manifest =
      read_transaction_manifest(journal_file_path(journal, u"manifest"));
  EXPECT_EQ(manifest.version, manifest_version_5);
  EXPECT_EQ(manifest.state, "logical");
  ASSERT_EQ(manifest.entries.size(), 3u);
  EXPECT_EQ(manifest.entries[0].image_type, ImageType::image);
  EXPECT_EQ(manifest.entries[1].image_type, ImageType::delta);
  EXPECT_EQ(manifest.entries[2].image_type, ImageType::created);
  for (const char* name : {"0.original", "0.intended", "deltas.bundle", "2.intended"}) {
    EXPECT_TRUE(fs::exists(to_fs_path(journal) / name)) << name;
  }
  // No journal file was flushed: the manifest records what each must hold.
  ASSERT_EQ(manifest.file_digests.size(), 4u);
  for (const JournalFileDigest& digest : manifest.file_digests) {
    EXPECT_EQ(journal_file_digest(journal_file_path(journal, test::wide(digest.name))), digest)
        << digest.name;
  }
  EXPECT_EQ(content("a.dbf"), "new a");
  EXPECT_EQ(content("b.cdx"), "NEW b");
  EXPECT_EQ(content("c2.dbf"), "created");
  recover_transaction_root(root());
  EXPECT_FALSE(fs::exists(journal_root()));
  EXPECT_EQ(content("c2.dbf"), "created");
}

// A file another writer puts under a name the transaction was to create stops the commit; the
// journal stays "prepared", and its recovery must leave that writer's file alone.
TEST_F(FileTransactionTest, RecoveryOfAFailedCreationKeepsTheOtherWritersFile) {
  {
    FileTransaction transaction(root(), {file("a.dbf")}, CommitMode::durable, LockMode::shared);
    transaction.stage_image(file("a.dbf"), bytes("new a"));
    transaction.create_file(file("made.dbf"), bytes("ours"));
    test::write_file(dir_ / "made.dbf", "theirs");
    EXPECT_THROW(transaction.commit(), std::runtime_error);
  }
  EXPECT_TRUE(fs::exists(journal_root()));
  recover_transaction_root(root());
  EXPECT_EQ(content("made.dbf"), "theirs");
  EXPECT_EQ(content("a.dbf"), "old a");
  EXPECT_FALSE(fs::exists(journal_root()));
}

TEST_F(FileTransactionTest, DurableCommitRemovesItsJournalAndChoosesVersions) {
  {
    FileTransaction transaction(root(), {file("a.dbf")}, CommitMode::durable, LockMode::shared);
    transaction.stage_image(file("a.dbf"), bytes("new a"));
    transaction.commit();
  }
  EXPECT_FALSE(fs::exists(journal_root()));
  FileTransaction transaction(root(), {file("a.dbf"), file("b.cdx")}, CommitMode::logical,
                              LockMode::shared);
  transaction.stage_image(file("a.dbf"), bytes("newer a"));
  transaction.stage_delta(file("b.cdx"), DeltaJournal{5, 6, {DeltaPatch{5, {}, bytes("!")}}});
  transaction.commit();
  EXPECT_EQ(
      read_transaction_manifest(journal_file_path(transaction.journal(), u"manifest")).version,
      manifest_version_4);
  EXPECT_EQ(content("b.cdx"), "old b!");
}

TEST_F(FileTransactionTest, DeletionAndPreparedFile) {
  test::write_file(dir_ / "prepared.tmp", "prepared c");
  {
    FileTransaction transaction(root(), {file("a.dbf"), file("c.dbf")}, CommitMode::logical,
                                LockMode::shared);
    transaction.stage_delta(file("a.dbf"),
                            DeltaJournal{5, 5, {DeltaPatch{0, bytes("o"), bytes("O")}}});
    transaction.stage_deletion(file("a.dbf"));  // the last staging wins
    transaction.stage_prepared_file(file("c.dbf"), file("prepared.tmp"));
    EXPECT_EQ(error_of([&] { transaction.stage_prepared_file(file("c.dbf"), file("a.dbf")); }),
              "prepared image must differ from live targets");
    transaction.commit();
    EXPECT_TRUE(fs::exists(to_fs_path(transaction.journal()) / "0.deleted"));
  }
  EXPECT_FALSE(fs::exists(dir_ / "a.dbf"));
  EXPECT_FALSE(fs::exists(dir_ / "prepared.tmp"));
  EXPECT_EQ(content("c.dbf"), "prepared c");
}

TEST_F(FileTransactionTest, FailureWhileApplyingRollsBackAndKeepsThePreparedManifest) {
  std::u16string journal;
  {
    FileTransaction transaction(root(), {file("a.dbf"), file("b.cdx"), file("c.dbf")},
                                CommitMode::durable, LockMode::shared);
    transaction.stage_image(file("a.dbf"), bytes("new a, longer"));
    transaction.stage_deletion(file("b.cdx"));
    transaction.stage_image(file("c.dbf"), bytes("new c"));
    FailAtStep fail("target-applied", 3);
    EXPECT_EQ(error_of([&] { transaction.commit(); }), "injected at target-applied");
    journal = transaction.journal();
    EXPECT_EQ(read_transaction_manifest(journal_file_path(journal, u"manifest")).state, "prepared");
  }
  EXPECT_EQ(content("a.dbf"), "old a");
  EXPECT_EQ(content("b.cdx"), "old b");
  EXPECT_EQ(content("c.dbf"), "old c");
  recover_transaction_root(root());
  EXPECT_EQ(content("a.dbf"), "old a");
  EXPECT_FALSE(fs::exists(journal_root()));
}

// A file that appears under a staged creation's name before the commit is someone else's: the
// creation fails, the commit rolls back, and that file stays as it was.
TEST_F(FileTransactionTest, CreationFindingAForeignFileRollsBackWithoutRemovingIt) {
  for (const CommitMode mode : {CommitMode::logical, CommitMode::durable}) {
    SCOPED_TRACE(static_cast<int>(mode));
    {
      FileTransaction transaction(root(), {file("a.dbf")}, mode, LockMode::shared);
      transaction.stage_image(file("a.dbf"), bytes("new a"));
      transaction.create_file(file("new.dbf"), bytes("ours"));
      test::write_file(dir_ / "new.dbf", "theirs");
      EXPECT_NE(error_of([&] { transaction.commit(); }), "");
      EXPECT_EQ(content("a.dbf"), "old a");
      EXPECT_EQ(content("new.dbf"), "theirs");
    }
    fs::remove(dir_ / "new.dbf");
    recover_transaction_root(root());
  }
}

// A durable commit that fails after making a file removes it again and flushes its folder, so
// a power loss cannot bring the file back; a logical commit flushes nothing, as when it
// applies. A failed flush is reported with the rollback and leaves the journal in place.
TEST_F(FileTransactionTest, RolledBackCreationReachesTheDiskInDurableCommits) {
  namespace fault = platform::fault;
  static fault::FaultPlan* counter = nullptr;
  static uint64_t flushes_at_failure = 0;
  const auto fail_after_applying = [](const char* step) {
    if (std::strcmp(step, "target-applied") != 0) return;
    flushes_at_failure = counter->calls();
    throw std::runtime_error("injected");
  };
  const struct {
    CommitMode mode;
    bool fail_flush;
    uint64_t rollback_flushes;
    const char* error;
  } cases[] = {
      {CommitMode::logical, false, 0, "injected"},
      {CommitMode::durable, false, 1, "injected"},
      {CommitMode::durable, true, 1, "injected; rollback failed: FlushFileBuffers failed: "},
  };
  uint64_t durable_flushes_at_failure = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode) * 2 + c.fail_flush);
    // Counts the flushes; in the failing case it fails the first one after the failure.
    fault::FaultPlan count(fault::operation_bit(fault::Operation::flush),
                           c.fail_flush ? durable_flushes_at_failure + 1 : 0,
                           platform::error_access_denied);
    counter = &count;
    const CommitStepObserver previous = set_commit_step_observer(fail_after_applying);
    std::string error;
    std::u16string journal;
    {
      FileTransaction transaction(root(), {file("a.dbf")}, c.mode, LockMode::shared);
      transaction.create_file(file("new.dbf"), bytes("ours"));
      error = error_of([&] { transaction.commit(); });
      journal = transaction.journal();
    }
    set_commit_step_observer(previous);
    const uint64_t flushes = count.calls();
    if (c.mode == CommitMode::durable && !c.fail_flush) {
      durable_flushes_at_failure = flushes_at_failure;
    }
    EXPECT_EQ(error.substr(0, std::strlen(c.error)), c.error);
    EXPECT_EQ(flushes - flushes_at_failure, c.rollback_flushes);
    EXPECT_FALSE(fs::exists(dir_ / "new.dbf"));
    EXPECT_EQ(read_transaction_manifest(journal_file_path(journal, u"manifest")).state, "prepared");
    recover_transaction_root(root());
    EXPECT_FALSE(fs::exists(journal_root()));
  }
}

TEST_F(FileTransactionTest, FailuresBeforeTheManifestWriteNothing) {
  {
    FileTransaction transaction(root(), {file("a.dbf"), file("b.cdx")}, CommitMode::durable,
                                LockMode::shared);
    transaction.stage_image(file("a.dbf"), bytes("new a"),
                            [](const std::u16string&) { return false; });
    EXPECT_EQ(error_of([&] { transaction.commit(); }), "transaction original validation failed");
    transaction.stage_image(file("a.dbf"), bytes("new a"));
    transaction.stage_delta(file("b.cdx"),
                            DeltaJournal{5, 5, {DeltaPatch{0, bytes("xxx"), bytes("NEW")}}});
    EXPECT_EQ(error_of([&] { transaction.commit(); }), "transaction original validation failed");
    transaction.stage_image(file("b.cdx"), bytes("new b"));
    transaction.add_commit_check(
        [](FileTransaction&) { throw std::runtime_error("saved operation header changed"); });
    EXPECT_EQ(error_of([&] { transaction.commit(); }), "saved operation header changed");
  }
  EXPECT_EQ(content("a.dbf"), "old a");
  EXPECT_FALSE(fs::exists(journal_root()));
}

// A failure while retiring the journal comes after the commit took effect: the commit reports
// success (a retry would commit twice), and the journal left behind only says "committed".
TEST_F(FileTransactionTest, RetirementFailureStillReportsTheCommit) {
  {
    FileTransaction transaction(root(), {file("a.dbf")}, CommitMode::durable, LockMode::shared);
    transaction.stage_image(file("a.dbf"), bytes("new a"));
    FailAtStep fail("retire-journal", 1);
    EXPECT_NO_THROW(transaction.commit());
    EXPECT_EQ(
        read_transaction_manifest(journal_file_path(transaction.journal(), u"manifest")).state,
        "committed");
  }
  EXPECT_EQ(content("a.dbf"), "new a");
  EXPECT_FALSE(fs::exists(journal_root()));  // the destructor retired it after all
}

// Another writer setting up (or retiring) holds byte 0 of the lock file for a moment; a commit
// that meets it then waits for it instead of leaving its journal behind.
TEST_F(FileTransactionTest, RetirementWaitsForAnotherWritersMomentaryHold) {
  test::LeaseTimeout timeout(30000);
  {
    FileTransaction transaction(root(), {file("a.dbf")}, CommitMode::durable, LockMode::shared);
    transaction.stage_image(file("a.dbf"), bytes("new a"));
    auto other_writer =
        std::make_unique<PacketLease>(lock_file_path(transaction.root()), write_byte);
    std::jthread release([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      other_writer.reset();
    });
    EXPECT_NO_THROW(transaction.commit());
  }
  EXPECT_EQ(content("a.dbf"), "new a");
  EXPECT_FALSE(fs::exists(journal_root()));
}

TEST_F(FileTransactionTest, TargetSelectionAndCreationRules) {
  FileTransaction transaction(root(), {file("a.dbf")}, CommitMode::durable, LockMode::shared);
  EXPECT_EQ(error_of([&] { transaction.stage_image(file("b.cdx"), {}); }),
            "transaction file was not selected: " + utf8_path_text(file("b.cdx")));
  EXPECT_EQ(error_of([&] { transaction.create_file(file("a.dbf"), {}); }),
            "transaction create target already exists or is unavailable");
  transaction.create_file(file("new.dbf"), {});
  EXPECT_EQ(error_of([&] { transaction.create_file(file("new.dbf"), {}); }),
            "transaction create target already exists or is unavailable");
  EXPECT_EQ(transaction.read_file(file("a.dbf")), bytes("old a"));
  EXPECT_EQ(transaction.read_delta(file("a.dbf"), 1, 3), bytes("ld "));
  EXPECT_EQ(system_failure_of([&] {
              FileTransaction(root(), {file("a.dbf")}, CommitMode::durable, LockMode::shared);
            }),
            "system-call-failed 33");
}

TEST_F(FileTransactionTest, SharedWritersOnDifferentFilesLiveTogether) {
  FileTransaction first(root(), {file("a.dbf")}, CommitMode::logical, LockMode::shared);
  FileTransaction second(root(), {file("b.cdx")}, CommitMode::logical, LockMode::shared);
  EXPECT_EQ(system_failure_of([&] {
              FileTransaction(root(), {file("a.dbf")}, CommitMode::logical, LockMode::shared);
            }),
            "system-call-failed 33");
  EXPECT_EQ(error_of([&] { second.create_file(file("x.dbf"), {}); }), "");
  EXPECT_EQ(error_of([&] { first.create_file(file("x.dbf"), {}); }),
            "transaction create target is locked");
  EXPECT_EQ(error_of([&] { acquire_read_coordination_lock(root()); }), "LockFileEx failed: 33");
}

TEST_F(FileTransactionTest, ThreadReadingTheBaseIsRefusedAWriteTransaction) {
  auto reading = acquire_read_coordination_lock(root());
  EXPECT_FALSE(path_outside_read_coordination(file("a.dbf")));
  EXPECT_TRUE(path_outside_read_coordination(wide(dir_.path().parent_path() / "elsewhere.txt")));
  EXPECT_EQ(error_of([&] {
              FileTransaction(root(), {file("a.dbf")}, CommitMode::durable, LockMode::shared);
            }),
            "language-transaction-write-not-supported");
  reading.reset();
  EXPECT_TRUE(path_outside_read_coordination(file("a.dbf")));
  EXPECT_NO_THROW(FileTransaction(root(), {file("a.dbf")}, CommitMode::durable, LockMode::shared));
}

}  // namespace
}  // namespace pelmora77::database

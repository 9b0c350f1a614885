#include "storage/transaction/transaction_recovery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "platform/fault_injection.h"
#include "storage/transaction/delta_journal.h"
#include "storage/transaction/journal_files.h"
#include "storage/transaction/read_coordination.h"
#include "storage/transaction/system_failure.h"
#include "storage/transaction/transaction_manifest.h"
#include "storage/transaction/write_lock.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::database {
namespace {

using test::error_of;
using test::wide;

namespace fs = std::filesystem;

// A base folder with one journal whose files the test writes by hand.
class Recovery : public ::testing::Test {
 protected:
  Recovery() : journal_(dir_ / ".pelmora77-file-transaction" / "txn-1-0") {
    fs::create_directories(journal_);
  }
  std::u16string root() const { return wide(dir_.path()); }
  void journal_file(const std::string& name, const std::string& content) {
    test::write_file(journal_ / name, content);
  }
  void manifest(const char* version, const char* state, const std::vector<ManifestEntry>& entries) {
    journal_file("manifest", format_transaction_manifest(version, state, entries));
  }
  bool journal_exists() const { return fs::exists(journal_); }
  test::TempDir dir_;
  fs::path journal_;
};

TEST_F(Recovery, EmptyOrAbsentJournalFolderPassesTheReadCheck) {
  fs::remove_all(dir_ / ".pelmora77-file-transaction");
  EXPECT_NO_THROW(require_no_pending_transactions(root()));
  fs::create_directories(dir_ / ".pelmora77-file-transaction");
  EXPECT_NO_THROW(require_no_pending_transactions(root()));
  recover_root_journals(root(), false);
  EXPECT_FALSE(fs::exists(dir_ / ".pelmora77-file-transaction"));
}

TEST_F(Recovery, JournalWithoutManifestIsRemovedAndTargetsUntouched) {
  test::write_file(dir_ / "a.dbf", "live");
  journal_file("owner", "");
  journal_file("0.original", "old");
  journal_file("manifest.next", "PELMORA77_FILE_TRANSACTION_V3\nprep");  // torn first manifest
  EXPECT_EQ(error_of([&] { require_no_pending_transactions(root()); }),
            "transaction recovery required before read");
  recover_root_journals(root(), false);
  EXPECT_FALSE(journal_exists());
  EXPECT_EQ(test::read_file(dir_ / "a.dbf"), "live");
}

TEST_F(Recovery, DamagedManifestStillRefusesAndStays) {
  journal_file("manifest", "PELMORA77_FILE_TRANSACTION_V3\nprepared\n");
  EXPECT_EQ(error_of([&] { recover_root_journals(root(), false); }),
            "invalid transaction manifest");
  EXPECT_TRUE(journal_exists());
}

TEST_F(Recovery, PreparedJournalRollsEveryKindBack) {
  test::write_file(dir_ / "image.dbf", "half-new");
  test::write_file(dir_ / "created.dbf", "new file");
  test::write_file(dir_ / "delta.cdx", "aXYdef");
  journal_file("0.original", "original image");
  journal_file("0.intended", "new image");
  journal_file("1.intended", "new file");
  journal_file("3.original", "deleted file");
  const DeltaJournal delta{6, 6, {DeltaPatch{1, {'b', 'c'}, {'X', 'Y'}}}};
  const auto bundle = build_delta_bundle({{2, &delta}});
  journal_file("deltas.bundle", std::string(bundle.begin(), bundle.end()));
  manifest(manifest_version_5, "prepared",
           {{u"image.dbf", 0, ImageType::image},
            {u"created.dbf", 1, ImageType::created},
            {u"delta.cdx", 2, ImageType::delta},
            {u"deleted.dbf", 3, ImageType::deleted}});
  recover_root_journals(root(), false);
  EXPECT_FALSE(journal_exists());
  EXPECT_EQ(test::read_file(dir_ / "image.dbf"), "original image");
  EXPECT_FALSE(fs::exists(dir_ / "created.dbf"));
  EXPECT_EQ(test::read_file(dir_ / "delta.cdx"), "abcdef");
  EXPECT_EQ(test::read_file(dir_ / "deleted.dbf"), "deleted file");
}

TEST_F(Recovery, LogicalJournalRedoesAndSkipsWhatIsDone) {
  test::write_file(dir_ / "image.dbf", "old");
  test::write_file(dir_ / "created.dbf", "already there");
  journal_file("0.original", "old");
  journal_file("0.intended", "new image");
  journal_file("1.intended", "new file");
  manifest(manifest_version_5, "logical",
           {{u"image.dbf", 0, ImageType::image},
            {u"created.dbf", 1, ImageType::created},
            {u"gone.dbf", 2, ImageType::deleted}});
  recover_root_journals(root(), false);
  EXPECT_FALSE(journal_exists());
  EXPECT_EQ(test::read_file(dir_ / "image.dbf"), "new image");
  EXPECT_EQ(test::read_file(dir_ / "created.dbf"), "already there");
}

TEST_F(Recovery, CommittedStateOrMarkerOnlyRemovesTheJournal) {
  test::write_file(dir_ / "image.dbf", "new");
  journal_file("0.original", "old");
  manifest(manifest_version_3, "prepared", {{u"image.dbf", 0, ImageType::image}});
  journal_file("committed", "");
  recover_root_journals(root(), false);
  EXPECT_FALSE(journal_exists());
  EXPECT_EQ(test::read_file(dir_ / "image.dbf"), "new");
}

// Whatever a journal holds goes with it: a sub-folder must not make a recovery that did its
// work report that the journal could not be removed.
TEST_F(Recovery, JournalWithSubFoldersIsRemovedWhole) {
  test::write_file(dir_ / "image.dbf", "half-new");
  journal_file("0.original", "old");
  fs::create_directories(journal_ / "left" / "deeper");
  test::write_file(journal_ / "left" / "deeper" / "file", "x");
  manifest(manifest_version_3, "prepared", {{u"image.dbf", 0, ImageType::image}});
  EXPECT_NO_THROW(recover_root_journals(root(), false));
  EXPECT_FALSE(journal_exists());
  EXPECT_EQ(test::read_file(dir_ / "image.dbf"), "old");

  fs::create_directories(journal_ / "a" / "b");
  EXPECT_NO_THROW(remove_transaction_journal(wide(journal_)));
  EXPECT_FALSE(journal_exists());
}

// After a power loss a logical commit's journal files may be empty or stale; recovery must
// refuse to copy them over the tables, and keep both the journal and the tables.
TEST_F(Recovery, JournalFilesThatDoNotMatchTheirDigestsAreNeverCopied) {
  struct Case {
    const char* state;
    const char* damaged;  // the journal file cut to nothing
    std::string table;    // what the table holds before and after
  };
  const std::vector<Case> cases = {{"logical", "0.intended", "old"},
                                   {"prepared", "0.original", "half-new"}};
  for (const Case& c : cases) {
    fs::remove_all(journal_);
    fs::create_directories(journal_);
    test::write_file(dir_ / "image.dbf", c.table);
    journal_file("0.original", "old");
    journal_file("0.intended", "new image");
    const std::vector<uint8_t> original = test::bytes("old");
    const std::vector<uint8_t> intended = test::bytes("new image");
    const std::vector<JournalFileDigest> digests = {
        journal_digest(wide(journal_ / "0.original"), original.data(), original.size()),
        journal_digest(wide(journal_ / "0.intended"), intended.data(), intended.size())};
    journal_file("manifest",
                 format_transaction_manifest(manifest_version_3, c.state,
                                             {{u"image.dbf", 0, ImageType::image}}, digests));
    journal_file(c.damaged, "");
    EXPECT_EQ(error_of([&] { recover_root_journals(root(), false); }),
              std::string("transaction journal file does not match its manifest: ") + c.damaged)
        << c.state;
    EXPECT_TRUE(journal_exists());
    EXPECT_EQ(test::read_file(dir_ / "image.dbf"), c.table);
    // The same journal with sound files recovers.
    journal_file(c.damaged, std::string(c.damaged) == "0.original" ? "old" : "new image");
    EXPECT_NO_THROW(recover_root_journals(root(), false)) << c.state;
    EXPECT_FALSE(journal_exists());
    EXPECT_EQ(test::read_file(dir_ / "image.dbf"),
              std::string(c.state) == "logical" ? "new image" : "old");
  }
}

// Rolling a creation back removes the file only while it is the one the transaction made
// (whole, or cut short by a crash while it was written), never one that another writer put there.
TEST_F(Recovery, RollbackRemovesOnlyTheFileTheTransactionCreated) {
  const struct {
    const char* content;
    bool removed;
  } cases[] = {{"new file", true},  {"new f", true},
               {"", true},          {"another writer's file", false},
               {"new filE", false}, {"new file and more", false}};
  for (const auto& c : cases) {
    fs::remove_all(journal_);
    fs::create_directories(journal_);
    test::write_file(dir_ / "created.dbf", c.content);
    journal_file("0.intended", "new file");
    manifest(manifest_version_5, "prepared", {{u"created.dbf", 0, ImageType::created}});
    EXPECT_NO_THROW(recover_root_journals(root(), false)) << c.content;
    EXPECT_FALSE(journal_exists());
    EXPECT_EQ(fs::exists(dir_ / "created.dbf"), !c.removed) << c.content;
    if (!c.removed) {
      EXPECT_EQ(test::read_file(dir_ / "created.dbf"), c.content);
    }
  }
}

// A file that recovery removes (a creation rolled back, a deletion redone) must be gone on disk
// before the journal is: otherwise a power loss could bring the file back with no journal left
// to remove it again. Some flush has to come after the file went and while the journal is there.
TEST_F(Recovery, RemovalsReachTheDiskBeforeTheJournalGoes) {
  namespace fault = platform::fault;
  const struct {
    const char* state;
    ImageType type;
  } cases[] = {{"prepared", ImageType::created}, {"logical", ImageType::deleted}};
  for (const auto& c : cases) {
    bool flushed_between = false;
    for (uint64_t call = 1; call <= 12 && !flushed_between; ++call) {
      fs::remove_all(journal_);
      fs::create_directories(journal_);
      test::write_file(dir_ / "t.dbf", "new file");
      journal_file("0.intended", "new file");
      manifest(manifest_version_5, c.state, {{u"t.dbf", 0, c.type}});
      fault::FaultPlan plan(fault::operation_bit(fault::Operation::flush), call, [&] {
        if (!fs::exists(dir_ / "t.dbf") && journal_exists()) flushed_between = true;
      });
      recover_root_journals(root(), false);
      EXPECT_FALSE(fs::exists(dir_ / "t.dbf")) << c.state;
      EXPECT_FALSE(journal_exists()) << c.state;
    }
    EXPECT_TRUE(flushed_between) << c.state;
  }
}

TEST_F(Recovery, BundleRulesOfVersionsFourAndFive) {
  test::write_file(dir_ / "delta.cdx", "aXYdef");
  manifest(manifest_version_4, "prepared", {{u"delta.cdx", 0, ImageType::delta}});
  EXPECT_EQ(error_of([&] { recover_root_journals(root(), false); }),
            "packed delta journal is missing");
  EXPECT_TRUE(journal_exists());
  std::vector<uint8_t> single;
  append_delta_journal(single, DeltaJournal{6, 6, {DeltaPatch{1, {'b', 'c'}, {'X', 'Y'}}}});
  journal_file("0.delta", std::string(single.begin(), single.end()));
  manifest(manifest_version_5, "prepared", {{u"delta.cdx", 0, ImageType::delta}});
  recover_root_journals(root(), false);
  EXPECT_EQ(test::read_file(dir_ / "delta.cdx"), "abcdef");
}

TEST_F(Recovery, FailingEntriesAreCollectedAndTheRestIsRepaired) {
  test::write_file(dir_ / "a.dbf", "x");
  test::write_file(dir_ / "b.dbf", "y");
  test::write_file(dir_ / "c.dbf", "half");
  journal_file("2.original", "old c");
  manifest(manifest_version_3, "prepared",
           {{u"a.dbf", 0, ImageType::image},
            {u"b.dbf", 1, ImageType::image},
            {u"c.dbf", 2, ImageType::image}});
  const std::string message = error_of([&] { recover_root_journals(root(), false); });
  EXPECT_EQ(message.rfind("transaction recovery rollback failed: CreateFileW backup failed: ", 0),
            0u)
      << message;
  EXPECT_NE(message.find("; CreateFileW backup failed: "), std::string::npos) << message;
  EXPECT_EQ(test::read_file(dir_ / "c.dbf"), "old c");
  EXPECT_TRUE(journal_exists());
}

TEST_F(Recovery, LiveOwnerIsSkippedByWritersAndMakesReadersWait) {
  journal_file("owner", "");
  auto owner = make_packet_lease(wide(journal_ / "owner"), 0);
  recover_root_journals(root(), true);
  EXPECT_TRUE(journal_exists());
  EXPECT_THROW(recover_root_journals(root(), false), LockContention);
  EXPECT_EQ(error_of([&] { acquire_read_coordination_lock(root()); }), "LockFileEx failed: 33");
  owner.reset();
  EXPECT_TRUE(acquire_read_coordination_lock(root()));
  EXPECT_FALSE(journal_exists());
}

TEST_F(Recovery, StrayFileBlocksReadersAndStays) {
  fs::remove_all(journal_);
  test::write_file(dir_ / ".pelmora77-file-transaction" / "stray", "?");
  EXPECT_EQ(error_of([&] { require_no_pending_transactions(root()); }),
            "transaction recovery required before read");
  recover_root_journals(root(), false);
  EXPECT_TRUE(fs::exists(dir_ / ".pelmora77-file-transaction" / "stray"));
}

// A killed rewrite leaves its temporary file beside the table; once no writer can be running (a
// reader's admission, root recovery) it goes, and files that only look alike stay.
TEST_F(Recovery, TemporaryFilesOfKilledRewritesGoAtAdmission) {
  fs::remove_all(dir_ / ".pelmora77-file-transaction");
  const char* leftovers[] = {"SC1.DBF.lintra-txn-123456789.tmp", "DH50.DBF.lintra-txn-1.tmp"};
  const char* others[] = {
      "SC1.DBF",           "SC1.DBF.lintra-txn-12a.tmp",   "SC1.DBF.lintra-txn-.tmp",
      ".lintra-txn-1.tmp", "SC1.DBF.lintra-txn-1.tmp.bak", "notes.tmp"};
  for (const char* name : others) test::write_file(dir_ / name, "keep");
  for (const bool by_reader : {true, false}) {
    for (const char* name : leftovers) test::write_file(dir_ / name, "old");
    if (by_reader) {
      EXPECT_TRUE(acquire_read_coordination_lock(root()));
    } else {
      recover_transaction_root(root());
    }
    for (const char* name : leftovers) EXPECT_FALSE(fs::exists(dir_ / name)) << name;
    for (const char* name : others) EXPECT_TRUE(fs::exists(dir_ / name)) << name;
  }
}

}  // namespace
}  // namespace pelmora77::database

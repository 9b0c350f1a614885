#include "storage/transaction/write_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "platform/file.h"
#include "platform/os_file.h"
#include "storage/process_state.h"
#include "storage/transaction/commit_steps.h"
#include "storage/transaction/system_failure.h"
#include "storage/transaction/transaction_root.h"
#include "tests/storage/transaction/lease_timeout.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::database {
namespace {

using test::error_of;
using test::system_failure_of;
using test::wide;

namespace fs = std::filesystem;

TEST(TransactionRoot, SpellingsOfOneFolderGiveOneRootWithoutTrailingSeparator) {
  test::TempDir dir;
  fs::create_directory(dir / "Demo");
  const std::u16string root = canonical_transaction_root(wide(dir / "Demo"));
  EXPECT_EQ(canonical_transaction_root(wide(dir / "Demo" / "")), root);
  EXPECT_EQ(canonical_transaction_root(wide(dir / "Demo" / "." / ".." / "Demo")), root);
  EXPECT_NE(root.back(), u'/');
  test::write_file(dir / "file.dbf", "x");
  const std::string expected =
      "transaction root is not a directory: " + utf8_path_text(wide(dir / "file.dbf"));
  EXPECT_EQ(error_of([&] { canonical_transaction_root(wide(dir / "file.dbf")); }), expected);
  EXPECT_NE(error_of([&] { canonical_transaction_root(wide(dir / "missing")); }), "");
}

TEST(TransactionRoot, LockIdentitiesIgnoreCaseAndSeparators) {
  const std::u16string root = u"/base";
  EXPECT_EQ(target_lock_identity(root, u"/base/a.dbf"), 950756436172424512ull);
  EXPECT_EQ(target_lock_identity(root, u"/base/A.DBF"), 950756436172424512ull);
  EXPECT_EQ(target_lock_identity(root, u"/base/sub/table.dbf"), 2748800554960591554ull);
  EXPECT_EQ(target_lock_identity(root, u"/base/SUB/TABLE.DBF"), 2748800554960591554ull);
  EXPECT_EQ(error_of([&] {
              target_lock_identity(root, root);
            }).rfind("canonical target lock identity failed: ", 0),
            0u);
}

TEST(TransactionRoot, TargetsMustBeRegularFilesInsideTheRootAndNotReserved) {
  test::TempDir dir;
  const std::u16string root = canonical_transaction_root(wide(dir.path()));
  fs::create_directories(dir / "sub");
  fs::create_directories(dir / ".pelmora77-file-transaction");
  for (const char* name : {"table.dbf", "sub/.pelmora77-write.lock", ".pelmora77-write.lock",
                           ".pelmora77-file-transaction/manifest"}) {
    test::write_file(dir / name, "x");
  }
  test::TempDir outside;
  test::write_file(outside / "other.dbf", "x");
  EXPECT_EQ(resolve_transaction_target(root, u"table.dbf"), wide(dir / "table.dbf"));
  EXPECT_EQ(error_of([&] { resolve_transaction_target(root, u""); }),
            "transaction file path is empty");
  for (const std::u16string& path : {std::u16string(u"sub"), std::u16string(u"missing.dbf"),
                                     wide(outside / "other.dbf"), std::u16string(u"../x.dbf")}) {
    EXPECT_EQ(error_of([&] {
                resolve_transaction_target(root, path);
              }).rfind("transaction file is outside root or unavailable: ", 0),
              0u);
  }
  for (const std::u16string& path :
       {std::u16string(u".pelmora77-write.lock"), std::u16string(u"sub/.pelmora77-write.lock"),
        std::u16string(u".pelmora77-file-transaction/manifest")}) {
    EXPECT_EQ(error_of([&] {
                resolve_transaction_target(root, path);
              }).rfind("transaction file is reserved for transaction state: ", 0),
              0u);
  }
  EXPECT_EQ(resolve_new_transaction_target(root, u"sub/new.dbf"), wide(dir / "sub" / "new.dbf"));
  EXPECT_EQ(error_of([&] {
              resolve_new_transaction_target(root, u"nowhere/new.dbf");
            }).rfind("transaction new file is outside root or parent is unavailable: ", 0),
            0u);
}

TEST(WriteLock, LeasesOfOneProcessExcludeEachOtherLikeProcesses) {
  test::TempDir dir;
  const std::u16string lock_file = wide(dir / ".pelmora77-write.lock");
  auto first = make_packet_lease(lock_file, 5);
  EXPECT_THROW(make_packet_lease(lock_file, 5), LockContention);
  EXPECT_NO_THROW(make_packet_lease(lock_file, 6));
  auto shared_a = std::make_unique<PacketLease>(lock_file, 7, LeaseOptions{.exclusive = false});
  auto shared_b = std::make_unique<PacketLease>(
      lock_file, 7, LeaseOptions{.exclusive = false, .write_access = false});
  EXPECT_THROW(make_packet_lease(lock_file, 7), LockContention);
  first.reset();
  EXPECT_NO_THROW(make_packet_lease(lock_file, 5));
}

TEST(WriteLock, DataLockKeepsOtherHandlesFromReadingAndShareesOneHandle) {
  test::TempDir dir;
  test::write_file(dir / "table.dbf", "records");
  ExclusiveRangeLock lock(wide(dir / "table.dbf"), data_lock_length, false);
  EXPECT_THROW(ExclusiveRangeLock(wide(dir / "table.dbf"), data_lock_length, false),
               LockContention);
  platform::OsFile other;
  ASSERT_TRUE(other.open(wide(dir / "table.dbf"), {}));
  char buffer[4];
  uint32_t done = 0;
#ifndef _WIN32
  // Windows refuses the read itself; Wine, which runs the Windows tests, does not enforce it.
  EXPECT_FALSE(other.read(buffer, 4, &done));
  EXPECT_EQ(platform::last_error(), platform::error_lock_violation);
#endif
  lock.unlock();
  EXPECT_TRUE(other.read(buffer, 4, &done));
  EXPECT_EQ(done, 4u);
}

// A thread asking again for a file it holds (recovery run by a transaction's own thread) is
// told of contention without touching the mutex it owns; once released, the file is free to it.
TEST(WriteLock, HolderThreadIsRefusedUntilItReleasesEvenAfterAMove) {
  test::TempDir dir;
  test::write_file(dir / "table.dbf", "records");
  const std::u16string path = wide(dir / "table.dbf");
  {
    ExclusiveRangeLock held(path, data_lock_length, false);
    EXPECT_THROW(ExclusiveRangeLock(path, 1, false), LockContention);
    ExclusiveRangeLock moved(std::move(held));
    EXPECT_THROW(ExclusiveRangeLock(path, data_lock_length, false), LockContention);
    bool other_refused = false;
    std::thread([&] {
      try {
        ExclusiveRangeLock(path, 1, false);
      } catch (const LockContention&) {
        other_refused = true;
      }
    }).join();
    EXPECT_TRUE(other_refused);
  }
  EXPECT_NO_THROW(ExclusiveRangeLock(path, data_lock_length, false));
  bool other_locked = false;
  std::thread([&] {
    ExclusiveRangeLock lock(path, data_lock_length, false);
    other_locked = lock.locked();
  }).join();
  EXPECT_TRUE(other_locked);
}

TEST(WriteLock, CacheReopensAFileChangedElsewhere) {
  test::TempDir dir;
  test::write_file(dir / "table.dbf", "one");
  const auto first = open_cached_file(wide(dir / "table.dbf"), false);
  EXPECT_EQ(open_cached_file(wide(dir / "table.dbf"), false), first);
  test::write_file(dir / "table.dbf", "longer content");
  EXPECT_NE(open_cached_file(wide(dir / "table.dbf"), false), first);
}

// A file made again under the same name with the same size and write time is another file:
// a lock through the old handle would not keep anybody off the new one.
TEST(WriteLock, CacheReopensAFileMadeAgainWithTheSameSizeAndTime) {
  test::TempDir dir;
  const fs::path table = dir / "table.dbf";
  test::write_file(table, "one");
  const auto written = fs::last_write_time(table);
  const auto first = open_cached_file(wide(table), false);
  fs::remove(table);
  test::write_file(dir / "other.dbf", "two");  // keeps the old inode from being reused at once
  test::write_file(table, "new");
  fs::last_write_time(table, written);
  const auto second = open_cached_file(wide(table), false);
  ASSERT_NE(second, first);
  std::string bytes(3, '\0');
  uint32_t got = 0;
  ASSERT_TRUE(second->handle.seek(0));
  ASSERT_TRUE(second->handle.read(bytes.data(), 3, &got));
  EXPECT_EQ(bytes, "new");
}

// A cached handle of a data file shares deletion: another writer's atomic replace of the file
// succeeds while the file is cached, and the cache then opens the new file. Where a held file
// cannot be replaced (Windows), the cache lets go of the handle when its last user does, as a
// transaction's end does; natively the handle may even stay held across the replace.
TEST(WriteLock, AtomicReplaceSucceedsWhileTheFileIsCached) {
  test::TempDir dir;
  const fs::path table = dir / "table.dbf";
  test::write_file(table, "old");
  test::write_file(dir / "table.new", "new");
  std::shared_ptr<CachedOpenFile> cached = open_cached_file(wide(table), false);
  const platform::FileId old_id = cached->file_id;
  { ExclusiveRangeLock ended_transaction(wide(table), data_lock_length, false); }
  if (!platform::held_files_can_be_replaced()) cached.reset();
  ASSERT_TRUE(platform::move_file(wide(dir / "table.new"), wide(table),
                                  {.replace = true, .write_through = true}))
      << platform::last_error();
  EXPECT_EQ(test::read_file(table), "new");
  const auto reopened = open_cached_file(wide(table), false);
  ASSERT_NE(reopened, cached);
  EXPECT_NE(reopened->file_id, old_id);
  std::string bytes(3, '\0');
  uint32_t got = 0;
  ASSERT_TRUE(reopened->handle.seek(0));
  ASSERT_TRUE(reopened->handle.read(bytes.data(), 3, &got));
  EXPECT_EQ(bytes, "new");
}

#ifdef _WIN32
// Nobody can delete the lock file while a lease on it is held, so no second lock file can
// appear beside the held one.
TEST(WriteLock, HeldLockFileCannotBeDeleted) {
  test::TempDir dir;
  const std::u16string lock_file = wide(dir / ".pelmora77-write.lock");
  {
    auto lease = make_packet_lease(lock_file, 0);
    EXPECT_FALSE(platform::delete_file(lock_file));
  }
  {
    ExclusiveRangeLock write_lock(lock_file, 1, true);
    EXPECT_FALSE(platform::delete_file(lock_file));
  }
  reset_storage_process_state();  // closes the cached handle of the exclusive lock
  EXPECT_TRUE(platform::delete_file(lock_file));
}
#endif

TEST(WriteLock, RetryFailsAtOnceWithoutWaitTimeAndWaitsWithIt) {
  test::TempDir dir;
  const std::u16string lock_file = wide(dir / ".pelmora77-write.lock");
  auto held = make_packet_lease(lock_file, 0);
  const auto try_lease = [&] { make_packet_lease(lock_file, 0); };
  // The text is the one logs and users have always seen; the record carries the system's code.
  EXPECT_EQ(error_of([&] { retry_on_lock_contention(try_lease); }), "LockFileEx failed: 33");
  EXPECT_EQ(system_failure_of([&] { retry_on_lock_contention(try_lease); }),
            "system-call-failed 33");
  set_lease_timeout_ms(400000);
  EXPECT_EQ(lease_timeout_ms(), 300000u);
  test::LeaseTimeout timeout(150);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(system_failure_of([&] { retry_on_lock_contention(try_lease); }),
            "system-call-failed 33");
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(140));
  int attempts = 0;
  retry_on_lock_contention([&] {
    if (++attempts == 3) held.reset();
    try_lease();
  });
  EXPECT_EQ(attempts, 3);
  EXPECT_EQ(error_of([&] { retry_on_lock_contention([] { throw std::runtime_error("other"); }); }),
            "other");
}

// The one reset puts the wait time, the observer and the open-file cache back to their start.
TEST(WriteLock, ProcessStateResetPutsEveryPieceBack) {
  test::TempDir dir;
  test::write_file(dir / "table.dbf", "one");
  const auto cached = open_cached_file(wide(dir / "table.dbf"), false);
  set_lease_timeout_ms(100);
  set_commit_step_observer([](const char*) {});
  reset_storage_process_state();
  EXPECT_EQ(lease_timeout_ms(), 0u);
  EXPECT_FALSE(commit_step_observer_installed());
  EXPECT_NE(open_cached_file(wide(dir / "table.dbf"), false), cached);
}

}  // namespace
}  // namespace pelmora77::database

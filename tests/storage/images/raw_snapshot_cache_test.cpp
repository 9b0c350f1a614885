// The raw DBF snapshot cache of a storage generation: hits, rebuilds on every kind of change,
// the least-recently-used eviction at 512 entries and the failures of a build the storage
// overtook.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "storage/images/immutable_dbf_snapshot.h"
#include "storage/images/storage_generation.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace raw_snapshot_cache_test {

using test::error_of;
using test::TempDir;
using test::wide;

test::DbfSpec goods() {
  test::DbfSpec spec;
  spec.fields = {{"CODE", 'C', 3}, {"NAME", 'C', 5}, {"QTY", 'N', 4}};
  for (int i = 0; i < 6; ++i) {
    const std::string n = std::to_string(i);
    spec.rows.push_back({false, {"C" + n, "name" + n, n}});
  }
  return spec;
}

// A generation whose raw fingerprint the test sets; every lookup recomputes it, and a hook runs
// while the build is checked (the fingerprint is asked for again after the build).
struct Fixture {
  TempDir dir;
  std::u16string path;
  database::Table layout;
  std::u16string raw = u"RAW";
  std::function<void()> during_check;
  std::shared_ptr<DbfStorageGeneration> generation;

  Fixture() {
    test::write_dbf(dir / "GOODS.DBF", goods());
    path = wide(dir / "GOODS.DBF");
    layout = database::read_table(dir / "GOODS.DBF", false);
    generation = DbfStorageGeneration::create(
        wide(dir.path()), {},
        [](StorageChangePoll& poll) {
          poll = {true, false};
        },
        [this] {
          if (during_check) during_check();
          return raw;
        });
  }

  std::u16string fingerprint() { return generation->current_fingerprint(); }

  std::shared_ptr<const database::ImmutableDbfSnapshot> acquire(const std::vector<uint32_t>& fields,
                                                                const std::vector<uint32_t>& rows,
                                                                bool& hit,
                                                                const std::u16string& at = u"") {
    return generation->acquire_raw_snapshot(path, layout, fields, rows,
                                            at.empty() ? fingerprint() : at, hit);
  }
};

TEST(RawSnapshotCache, ASecondLookupIsAHitAndAnyChangeRebuilds) {
  Fixture f;
  bool hit = true;
  const auto first = f.acquire({0, 2}, {1, 3}, hit);
  ASSERT_TRUE(first);
  EXPECT_FALSE(hit);
  const auto second = f.acquire({0, 2}, {1, 3}, hit);
  EXPECT_TRUE(hit);
  EXPECT_EQ(first.get(), second.get());
  // Fewer fields and rows than the projection holds, and a row asked twice, are covered.
  EXPECT_EQ(f.acquire({2}, {3, 3}, hit).get(), first.get());
  EXPECT_TRUE(hit);
  // Rows out of order miss the forward-only match; the rebuild refuses them.
  EXPECT_EQ(error_of([&] {
              f.acquire({0}, {3, 1}, hit);
            }),
            "compact DBF locators are not ordered unique");
  EXPECT_FALSE(hit);

  // One field more than the projection: a new snapshot replaces the entry.
  const auto wider = f.acquire({0, 1, 2}, {1, 3}, hit);
  EXPECT_FALSE(hit);
  EXPECT_NE(wider.get(), first.get());
  EXPECT_EQ(f.generation->cache.size(), 1u);
  EXPECT_EQ(f.acquire({0, 1, 2}, {1, 3}, hit).get(), wider.get());
  EXPECT_TRUE(hit);

  // Another fingerprint with the file unchanged.
  f.raw = u"OTHER";
  f.acquire({0, 1, 2}, {1, 3}, hit);
  EXPECT_FALSE(hit);
  f.acquire({0, 1, 2}, {1, 3}, hit);
  EXPECT_TRUE(hit);

  // A new write time.
  std::filesystem::last_write_time(
      f.dir / "GOODS.DBF",
      std::filesystem::last_write_time(f.dir / "GOODS.DBF") + std::chrono::seconds(5));
  f.acquire({0, 1, 2}, {1, 3}, hit);
  EXPECT_FALSE(hit);

  // A dropped cache.
  f.generation->drop_raw_snapshots();
  EXPECT_TRUE(f.generation->cache.empty());
  f.acquire({0, 1, 2}, {1, 3}, hit);
  EXPECT_FALSE(hit);
}

TEST(RawSnapshotCache, AFullCacheEvictsTheLeastRecentlyUsedEntry) {
  Fixture f;
  f.fingerprint();  // the first refresh empties the cache
  for (size_t i = 0; i < DbfStorageGeneration::raw_snapshot_capacity; ++i) {
    f.generation->cache[u"/elsewhere/" + wide(std::to_string(i))].last_use = i == 7 ? 0 : i + 1;
  }
  f.generation->raw_snapshot_clock = 1000;
  bool hit = true;
  ASSERT_TRUE(f.acquire({0}, {0}, hit));
  EXPECT_EQ(f.generation->cache.size(), DbfStorageGeneration::raw_snapshot_capacity);
  EXPECT_EQ(f.generation->cache.count(u"/elsewhere/7"), 0u);
  EXPECT_EQ(f.generation->cache.count(u"/elsewhere/0"), 1u);
}

TEST(RawSnapshotCache, ABuildTheStorageOvertookIsRefusedAndNothingIsCached) {
  Fixture f;
  bool hit = false;
  const std::u16string before = f.fingerprint();
  f.during_check = [&] { ++f.generation->raw_snapshot_epoch; };  // a commit dropped the cache
  EXPECT_EQ(error_of([&] { f.acquire({0}, {0}, hit, before); }), "raw DBF snapshot invalidated");
  EXPECT_TRUE(f.generation->cache.empty());
  f.during_check = {};
  EXPECT_TRUE(f.acquire({0}, {0}, hit));
  EXPECT_FALSE(hit);

  f.generation->drop_raw_snapshots();
  const std::u16string now = f.fingerprint();
  f.during_check = [&] { f.raw = u"MOVED"; };
  EXPECT_EQ(error_of([&] { f.acquire({0}, {0}, hit, now); }),
            "raw DBF snapshot generation changed");
  EXPECT_TRUE(f.generation->cache.empty());
}

TEST(RawSnapshotCache, BadRequestsFailAndAMissingFileIsAFilesystemError) {
  Fixture f;
  bool hit = false;
  EXPECT_EQ(error_of([&] {
              f.acquire({0, 0}, {0}, hit);
            }),
            "invalid compact DBF column projection");
  EXPECT_EQ(error_of([&] {
              f.acquire({0}, {2, 1}, hit);
            }),
            "compact DBF locators are not ordered unique");
  f.path = wide(f.dir / "MISSING.DBF");
  try {
    f.acquire({0}, {0}, hit);
    ADD_FAILURE() << "no error";
  } catch (const std::filesystem::filesystem_error& error) {
    EXPECT_NE(std::string(error.what()).find("file_size"), std::string::npos) << error.what();
  }
  EXPECT_TRUE(f.generation->cache.empty());
}

}  // namespace raw_snapshot_cache_test
}  // namespace pelmora77::data

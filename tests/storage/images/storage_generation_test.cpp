#include "storage/images/storage_generation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/directory_change_watch.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using test::TempDir;
using test::wide;

// A generation whose poll and raw fingerprint are scripted by the test.
struct ScriptedGeneration {
  StorageChangePoll next_poll;
  std::u16string raw = u"RAW";
  int computations = 0;
  std::shared_ptr<DbfStorageGeneration> generation;

  explicit ScriptedGeneration(const DataDictionaryMap& sources = {},
                              const std::u16string& folder = u"base") {
    generation = DbfStorageGeneration::create(
        folder, sources, [this](StorageChangePoll& poll) { poll = next_poll; },
        [this] {
          ++computations;
          return raw;
        });
  }
};

TEST(StorageGeneration, FirstRefreshComputesThenAnUnchangedBaseAnswersFromMemory) {
  ScriptedGeneration scripted;
  EXPECT_EQ(scripted.generation->current_fingerprint(), u"RAW;raw-epoch=1");
  EXPECT_EQ(scripted.generation->current_fingerprint(), u"RAW;raw-epoch=1");
  EXPECT_EQ(scripted.computations, 1);
  EXPECT_EQ(scripted.generation->epoch, 1u);
}

TEST(StorageGeneration, ASignalledChangeAdvancesTheEpochByOneEvenWithTheSameRawFingerprint) {
  ScriptedGeneration scripted;
  scripted.generation->current_fingerprint();
  scripted.generation->cache[u"T.DBF"].last_use = 1;
  scripted.next_poll = {true, true};
  EXPECT_EQ(scripted.generation->current_fingerprint(), u"RAW;raw-epoch=2");
  EXPECT_TRUE(scripted.generation->cache.empty());
  scripted.next_poll = {false, false};
  EXPECT_EQ(scripted.generation->current_fingerprint(), u"RAW;raw-epoch=2");
  EXPECT_EQ(scripted.computations, 2);
}

TEST(StorageGeneration, AnUnsignalledPollThatMayHaveChangedRecomputesAndKeepsTheEpochWhenEqual) {
  ScriptedGeneration scripted;
  scripted.generation->current_fingerprint();
  scripted.generation->cache[u"T.DBF"].last_use = 1;
  scripted.next_poll = {true, false};  // as a base without a watch reports
  EXPECT_EQ(scripted.generation->current_fingerprint(), u"RAW;raw-epoch=1");
  EXPECT_EQ(scripted.generation->cache.size(), 1u);
  scripted.raw = u"OTHER";
  EXPECT_EQ(scripted.generation->current_fingerprint(), u"OTHER;raw-epoch=2");
  EXPECT_TRUE(scripted.generation->cache.empty());
  EXPECT_EQ(scripted.computations, 3);
}

TEST(StorageGeneration, AnEmptyRawFingerprintGivesAnEmptyOneThatNeverTakesTheFastPath) {
  ScriptedGeneration scripted;
  scripted.raw.clear();
  EXPECT_EQ(scripted.generation->current_fingerprint(), u"");
  EXPECT_EQ(scripted.generation->current_fingerprint(), u"");
  EXPECT_EQ(scripted.computations, 2);
}

TEST(StorageGeneration, TablesOutsideTheBaseFolderRecomputeOnEveryCall) {
  TempDir dir;
  DataDictionaryMap sources;
  sources.catalog_tables[u"12"] = wide(dir / "elsewhere" / "SC12.DBF");
  ScriptedGeneration scripted(sources, wide(dir.path()));
  EXPECT_FALSE(scripted.generation->sources_in_folder);
  scripted.generation->current_fingerprint();
  scripted.generation->current_fingerprint();
  EXPECT_EQ(scripted.computations, 2);
  EXPECT_EQ(scripted.generation->epoch, 1u);
}

TEST(StorageGeneration, WithoutAWatchEveryRefreshRecomputesAndOnlyANewRawFingerprintAdvances) {
  TempDir dir;
  int computations = 0;
  std::u16string raw = u"RAW";
  auto generation = DbfStorageGeneration::create(wide(dir / "missing"), {}, {}, [&] {
    ++computations;
    return raw;
  });
  EXPECT_FALSE(generation->change_handle);
  EXPECT_EQ(generation->current_fingerprint(), u"RAW;raw-epoch=1");
  EXPECT_EQ(generation->current_fingerprint(), u"RAW;raw-epoch=1");
  raw = u"NEW";
  EXPECT_EQ(generation->current_fingerprint(), u"NEW;raw-epoch=2");
  EXPECT_EQ(computations, 3);
}

TEST(StorageSourcesInFolder, EveryTableMustLieDirectlyInTheBaseFolder) {
  TempDir dir;
  const std::u16string base = wide(dir.path());
  struct Case {
    const char* name;
    std::u16string catalog;
    std::u16string journal;
    bool expected;
  };
  const Case cases[] = {
      {"no tables", u"", u"", true},
      {"absolute path in the folder", wide(dir / "SC1.DBF"), wide(dir / "1SJOURN.DBF"), true},
      {"relative path", u"SC1.DBF", u"", true},
      {"table in a sub-folder", wide(dir / "sub" / "SC1.DBF"), u"", false},
      {"relative path into a sub-folder", u"sub/SC1.DBF", u"", false},
      {"journal in another folder", u"", wide(dir.path().parent_path() / "1SJOURN.DBF"), false},
  };
  for (const Case& c : cases) {
    DataDictionaryMap sources;
    if (!c.catalog.empty()) sources.document_line_tables[u"1"] = c.catalog;
    sources.journal_table = c.journal;
    EXPECT_EQ(storage_sources_in_folder(sources, base), c.expected) << c.name;
  }
  EXPECT_FALSE(storage_sources_in_folder({}, u""));
}

TEST(RawStorageFingerprint, FollowsTheSizeAndPresenceOfEveryCoveredFile) {
  TempDir dir;
  const std::u16string base = wide(dir.path());
  DataDictionaryMap sources;
  sources.catalog_tables[u"5"] = wide(dir / "SC5.DBF");
  test::write_file(dir / "SC5.DBF", "abc");
  const std::u16string first = compute_raw_storage_fingerprint(sources, base);
  ASSERT_EQ(first.size(), 16u);
  EXPECT_EQ(first.find_first_not_of(u"0123456789ABCDEF"), std::u16string::npos);
  EXPECT_EQ(compute_raw_storage_fingerprint(sources, base), first);

  std::u16string previous = first;
  for (const char* name : {"SC5.CDX", "1SCONST.DBF", "1SBLOB.DBF", "1SCONST.MDX"}) {
    test::write_file(dir / name, "x");
    const std::u16string next = compute_raw_storage_fingerprint(sources, base);
    EXPECT_NE(next, previous) << name;
    previous = next;
  }
  test::write_file(dir / "SC5.DBF", "abcd");
  EXPECT_NE(compute_raw_storage_fingerprint(sources, base), previous);
  previous = compute_raw_storage_fingerprint(sources, base);
  test::write_file(dir / "UNRELATED.TXT", "x");
  EXPECT_EQ(compute_raw_storage_fingerprint(sources, base), previous);
}

// The real folder watch: writes that keep a table's size (and, within the file system's time
// resolution, its time) still advance the epoch, exactly once per observed change.
TEST(StorageGeneration, ARealChangeNotificationAdvancesTheEpoch) {
  TempDir dir;
  const std::u16string base = wide(dir.path());
  DataDictionaryMap sources;
  sources.catalog_tables[u"5"] = wide(dir / "SC5.DBF");
  test::write_file(dir / "SC5.DBF", "abc");
  // The raw fingerprint is held still, so only the watch can advance the epoch.
  auto generation = DbfStorageGeneration::create(base, sources, {}, [] { return u"RAW"; });
  ASSERT_TRUE(generation->change_handle) << "the test folder is expected on a fixed drive";
  EXPECT_EQ(generation->current_fingerprint(), u"RAW;raw-epoch=1");
  EXPECT_EQ(generation->current_fingerprint(), u"RAW;raw-epoch=1");

  test::write_file(dir / "SC5.DBF", "xyz");
  // Some systems deliver the notification a little after the write returns.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (generation->current_fingerprint() == u"RAW;raw-epoch=1" &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(generation->epoch, 2u);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::u16string settled = generation->current_fingerprint();
  EXPECT_EQ(generation->current_fingerprint(), settled);
}

TEST(StorageGeneration, WithoutItsOwnFingerprintSourceAChangedTableChangesTheFingerprint) {
  TempDir dir;
  DataDictionaryMap sources;
  sources.journal_table = wide(dir / "1SJOURN.DBF");
  test::write_file(dir / "1SJOURN.DBF", "abc");
  auto generation = DbfStorageGeneration::create(wide(dir.path()), sources);
  const std::u16string first = generation->current_fingerprint();
  ASSERT_FALSE(first.empty());
  test::write_file(dir / "1SJOURN.DBF", "abcdef");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::u16string next = generation->current_fingerprint();
  while (next == first && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    next = generation->current_fingerprint();
  }
  EXPECT_NE(next, first);
  EXPECT_NE(next.substr(0, 16), first.substr(0, 16));
}

TEST(DirectoryChangeWatch, AMissingFolderHasNoWatch) {
  TempDir dir;
  EXPECT_EQ(platform::DirectoryChangeWatch::open(wide(dir / "missing")), nullptr);
}

std::vector<DbfStorageGeneration::RelationField> relation_fields() {
  return {{1, u"Контрагент", 10, u"", u"SP12"}, {2, u"Склад", 1, u"Склады", u"SP13"}};
}

TEST(SourceCertificate, MatchesOnlyTheSameReadForTheSameLivingOwners) {
  auto first_owner = std::make_shared<int>(1);
  auto second_owner = std::make_shared<int>(2);
  auto certificate = build_source_certificate(true, u"DH12", {1, 2}, {3}, {"IDDOC", "SP12"},
                                              relation_fields(), first_owner, second_owner);
  ASSERT_TRUE(certificate);
  EXPECT_GT(certificate->reservation.reserved(), sizeof(DbfStorageGeneration::SourceCertificate));

  const auto matches = [&](auto change) {
    bool line_rows = true;
    std::u16string source = u"DH12";
    std::vector<uint32_t> first{1, 2}, second{3};
    std::vector<std::string> columns{"IDDOC", "SP12"};
    auto fields = relation_fields();
    std::shared_ptr<const void> owner1 = first_owner, owner2 = second_owner;
    change(line_rows, source, first, second, columns, fields, owner1, owner2);
    return certificate->matches(line_rows, source, first, second, columns, fields, owner1, owner2);
  };
  EXPECT_TRUE(matches([](auto&...) {}));
  EXPECT_FALSE(matches([](bool& line_rows, auto&...) { line_rows = false; }));
  EXPECT_FALSE(matches([](bool&, std::u16string& source, auto&...) { source = u"DH13"; }));
  EXPECT_FALSE(matches(
      [](bool&, std::u16string&, std::vector<uint32_t>& first, auto&...) { first.push_back(4); }));
  EXPECT_FALSE(matches([](bool&, std::u16string&, std::vector<uint32_t>&,
                          std::vector<uint32_t>& second, auto&...) { second[0] = 9; }));
  EXPECT_FALSE(matches([](bool&, std::u16string&, std::vector<uint32_t>&, std::vector<uint32_t>&,
                          std::vector<std::string>& columns, auto&...) { columns.pop_back(); }));
  EXPECT_FALSE(matches([](bool&, std::u16string&, std::vector<uint32_t>&, std::vector<uint32_t>&,
                          std::vector<std::string>&,
                          std::vector<DbfStorageGeneration::RelationField>& fields,
                          auto&...) { fields[1].column_name = u"SP14"; }));
  EXPECT_FALSE(
      matches([](bool&, std::u16string&, std::vector<uint32_t>&, std::vector<uint32_t>&,
                 std::vector<std::string>&, std::vector<DbfStorageGeneration::RelationField>&,
                 std::shared_ptr<const void>& owner1,
                 std::shared_ptr<const void>&) { owner1 = std::make_shared<int>(1); }));

  first_owner.reset();
  EXPECT_FALSE(certificate->matches(true, u"DH12", {1, 2}, {3}, {"IDDOC", "SP12"},
                                    relation_fields(), nullptr, second_owner));
}

TEST(SourceCertificate, ReturnsItsReservationWhenDestroyed) {
  const uint32_t before = storage_budget_in_use(true);
  auto certificate = build_source_certificate(false, u"SC1", {1}, {}, {}, {}, nullptr, nullptr);
  ASSERT_TRUE(certificate);
  EXPECT_EQ(storage_budget_in_use(true), before + certificate->reservation.reserved());
  certificate.reset();
  EXPECT_EQ(storage_budget_in_use(true), before);
}

TEST(SourceCertificate, ARequestBeyondTheBudgetGivesNoCertificateAndLeavesTheBudgetAsItWas) {
  const uint32_t before = storage_budget_in_use(true);
  // 4,194,305 values are refused before any size is computed; the first list was reserved.
  EXPECT_FALSE(build_source_certificate(false, u"SC1", {1, 2, 3}, std::vector<uint32_t>(4'194'305),
                                        {}, {}, nullptr, nullptr));
  EXPECT_EQ(storage_budget_in_use(true), before);

  // Another holder takes all but a few bytes of the small budget.
  StorageMemoryReservation other(true);
  ASSERT_TRUE(other.try_reserve(small_storage_budget_bytes - before - 16));
  EXPECT_FALSE(build_source_certificate(false, u"SC1", {1}, {}, {}, {}, nullptr, nullptr));
  EXPECT_EQ(storage_budget_in_use(true), small_storage_budget_bytes - 16);
  other.release();
  EXPECT_EQ(storage_budget_in_use(true), before);
}

TEST(StorageMemoryReservation, NeverPassesItsBudgetAndReleasesOnce) {
  StorageMemoryReservation large(false);
  EXPECT_FALSE(large.try_reserve(uint64_t{large_storage_budget_bytes} + 1));
  EXPECT_EQ(large.reserved(), 0u);
  const uint32_t before = storage_budget_in_use(false);
  ASSERT_TRUE(large.try_reserve(large_storage_budget_bytes - before));
  StorageMemoryReservation second(false);
  EXPECT_FALSE(second.try_reserve(1));
  large.release();
  large.release();
  EXPECT_EQ(storage_budget_in_use(false), before);
  EXPECT_TRUE(second.try_reserve(1));
}

}  // namespace
}  // namespace pelmora77::data

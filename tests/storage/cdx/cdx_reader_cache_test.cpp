#include "storage/cdx/cdx_reader_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/telemetry/provider_telemetry_counters.h"
#include "tests/storage/cdx/cdx_fixture.h"
#include "tests/support/temp_dir.h"

namespace pelmora77::database {
namespace {

using test::cdx_key;

class CdxReaderCacheTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::filesystem::path path = dir / "C.CDX";

  void SetUp() override {
    std::vector<CdxLeafEntry> entries;
    for (uint32_t r = 1; r <= 300; ++r) entries.push_back({cdx_key("K" + std::to_string(r), 8), r});
    test::write_cdx_fixture(dir.path(), "C.CDX",
                            {test::tag_spec("DOCTYPE", "X", 8), test::tag_spec("OTHER", "Y", 8)},
                            {{"DOCTYPE", entries}, {"OTHER", entries}});
  }
  void seek(const std::string& tag, const std::filesystem::path& file) {
    seek_cdx_prefix(file, tag, cdx_key("K1"), 0, 5, false);
  }
};

TEST_F(CdxReaderCacheTest, SecondSeekReusesReaderAndPages) {
  CdxReadStats scope;
  seek("DOCTYPE", path);
  const CdxReadCounters first = scope.counters();
  data::ProviderTelemetryCounters counters;
  {
    data::ProviderCountersScope installed(counters);
    seek("DOCTYPE", path);
  }
  EXPECT_EQ(counters.opens, 0u);
  EXPECT_EQ(counters.seeks, 0u);
  EXPECT_GT(counters.cdx_pages, 0u);
  const CdxReadCounters c = scope.counters();
  EXPECT_EQ(c.reader_misses, 1u);
  EXPECT_EQ(c.reader_hits, 1u);
  EXPECT_EQ(c.reader_opens, 1u);
  EXPECT_EQ(c.node_misses, first.node_misses);  // every page of the second seek was cached
  EXPECT_GT(c.node_hits, first.node_hits);

  seek("doctype", path);  // names are cache keys as bytes
  EXPECT_EQ(scope.counters().reader_opens, 2u);
#ifdef _WIN32
  std::wstring slashed = path.wstring();
  for (wchar_t& ch : slashed) ch = ch == L'\\' ? L'/' : ch;
  seek("DOCTYPE", slashed);
  EXPECT_EQ(scope.counters().reader_hits, 2u);
#endif
}

TEST_F(CdxReaderCacheTest, RetainOnlyAndNesting) {
  CdxReadStats scope;
  seek("DOCTYPE", path);
  seek("OTHER", path);
  {
    CdxReadStats inner;
    EXPECT_EQ(inner.counters(), CdxReadCounters{});
    EXPECT_FALSE(inner.retain_only(path, "OTHER"));
    inner.close();
  }
  bool inside = true;
  scan_cdx_range(
      path, "OTHER", cdx_key("K"), {}, 10,
      [&](const CdxRecordBatch&) { inside = scope.retain_only(path, "OTHER"); }, false);
  EXPECT_FALSE(inside);
  EXPECT_TRUE(scope.retain_only(path, "OTHER"));
  EXPECT_EQ(scope.counters().reader_releases, 1u);
  seek("DOCTYPE", path);
  EXPECT_EQ(scope.counters().reader_opens, 3u);
  // The reader used last is released too when it is not the one kept, and is opened anew.
  EXPECT_TRUE(scope.retain_only(path, "OTHER"));
  seek("DOCTYPE", path);
  EXPECT_EQ(scope.counters().reader_opens, 4u);
  scope.close();
  CdxReadStats next;
  EXPECT_EQ(next.counters(), CdxReadCounters{});
}

TEST_F(CdxReaderCacheTest, ReleasingOneFilesReadersKeepsTheKeptTagAndOtherFiles) {
  EXPECT_FALSE(release_cdx_file_readers_except(path, "DOCTYPE"));  // no cache on the thread
  const std::filesystem::path other = dir / "D.CDX";
  std::filesystem::copy_file(path, other);
  CdxReadStats scope;
  for (const auto& file : {path, other}) {
    seek("DOCTYPE", file);
    seek("OTHER", file);
  }
  bool inside = true;
  scan_cdx_range(
      path, "OTHER", cdx_key("K"), {}, 10,
      [&](const CdxRecordBatch&) { inside = release_cdx_file_readers_except(path, "DOCTYPE"); },
      false);
  EXPECT_FALSE(inside);  // a reader in use is never released under its operation
  EXPECT_TRUE(release_cdx_file_readers_except(path, "DOCTYPE"));
  EXPECT_EQ(scope.counters().reader_releases, 1u);
  const uint64_t opens = scope.counters().reader_opens;
  seek("DOCTYPE", path);
  seek("OTHER", other);
  EXPECT_EQ(scope.counters().reader_opens, opens);
  seek("OTHER", path);
  EXPECT_EQ(scope.counters().reader_opens, opens + 1);
}

TEST_F(CdxReaderCacheTest, SixtyFifthReaderIsRefusedButWorks) {
  for (int i = 0; i < 65; ++i) {
    std::filesystem::copy_file(path, dir / ("F" + std::to_string(i) + ".CDX"));
  }
  CdxReadStats scope;
  for (int i = 0; i < 65; ++i) seek("DOCTYPE", dir / ("F" + std::to_string(i) + ".CDX"));
  EXPECT_EQ(scope.counters().reader_opens, 64u);
  EXPECT_EQ(scope.counters().admission_misses, 1u);
  EXPECT_EQ(read_cdx_tags(path).size(), 2u);
  data::ProviderTelemetryCounters counters;
  data::ProviderCountersScope installed(counters);
  EXPECT_EQ(read_cdx_tags(path).size(), 2u);  // the tag list comes from the cache
  EXPECT_EQ(counters.opens, 0u);
}

// An index of long keys (four to a leaf) whose pages take more than the 8 MiB budget: the
// pages that fit are held, the rest are counted and read from the file on every walk, and the
// walks deliver the same records either way.
TEST(CdxReaderCacheBudgetTest, PagesBeyondTheBudgetAreCountedAndReadFromTheFile) {
  test::TempDir dir;
  std::mt19937 random(5);
  std::vector<CdxLeafEntry> entries;
  for (uint32_t record = 1; record <= 72000; ++record) {
    CdxKey key(120);
    for (uint8_t& byte : key) byte = static_cast<uint8_t>('A' + random() % 26);
    entries.push_back({key, record});
  }
  test::write_cdx_fixture(dir.path(), "LONG.CDX", {test::tag_spec("KEY", "KEY", 120)},
                          {{"KEY", entries}});
  std::sort(entries.begin(), entries.end(),
            [](const CdxLeafEntry& a, const CdxLeafEntry& b) { return a.key < b.key; });
  std::vector<uint32_t> expected;
  for (const CdxLeafEntry& entry : entries) expected.push_back(entry.record);

  CdxReadStats scope;
  const auto walk = [&] {
    std::vector<uint32_t> records;
    scan_cdx_range(
        dir / "LONG.CDX", "KEY", cdx_key("A"), {}, 4096,
        [&](const CdxRecordBatch& batch) {
          records.insert(records.end(), batch.begin(), batch.end());
        },
        false);
    return records;
  };
  EXPECT_EQ(walk(), expected);
  const CdxReadCounters first = scope.counters();
  EXPECT_GT(first.node_admission_misses, 0u);
  EXPECT_EQ(first.node_hits, 0u);
  EXPECT_EQ(walk(), expected);
  const CdxReadCounters second = scope.counters();
  EXPECT_GT(second.node_hits, 0u);
  // Every page the first walk could not hold is read again, and refused again.
  EXPECT_EQ(second.node_misses - first.node_misses, first.node_admission_misses);
  EXPECT_EQ(second.node_admission_misses, 2 * first.node_admission_misses);
}

}  // namespace
}  // namespace pelmora77::database

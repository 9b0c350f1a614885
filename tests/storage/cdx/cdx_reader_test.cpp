#include "storage/cdx/cdx_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>

#include "core/telemetry/provider_telemetry_counters.h"
#include "storage/cdx/cdx_reader_cache.h"
#include "storage/process_state.h"
#include "tests/storage/cdx/cdx_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::database {
namespace {

using test::error_of;

using test::cdx_key;
using test::tag_spec;

std::vector<uint32_t> records_of(const std::vector<CdxLeafEntry>& entries) {
  std::vector<uint32_t> records;
  for (const auto& e : entries) records.push_back(e.record);
  return records;
}

// A small tag "NAME" (key length 4) with the keys of the edge cases, and the descending and
// filtered tags of a template.
class CdxSmallReadTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::filesystem::path path = dir / "SMALL.CDX";

  void SetUp() override {
    std::vector<CdxLeafEntry> entries;
    uint32_t record = 1;
    for (const char* key : {"AA", "AB", "ABZ", "AC", "ACA"})
      entries.push_back({cdx_key(key, 4), record++});
    for (uint32_t r : {40u, 20u, 30u}) entries.push_back({cdx_key("EQ", 4), r});
    for (uint32_t r = 100; r < 105; ++r) entries.push_back({cdx_key("M", 4), r});
    test::write_cdx_fixture(dir.path(), "SMALL.CDX", {tag_spec("NAME", "NAME", 4)},
                            {{"NAME", entries}});
  }

  CdxSeekPage seek(const std::string& prefix, uint64_t skip, uint32_t limit, bool count_all,
                   bool records_only = false) {
    return seek_cdx_prefix(path, "NAME", cdx_key(prefix), skip, limit, count_all, records_only);
  }
};

TEST_F(CdxSmallReadTest, PrefixSeekPages) {
  CdxSeekPage page = seek("M", 0, 2, false);
  EXPECT_EQ(page.records, (std::vector<uint32_t>{100, 101}));
  EXPECT_EQ(page.match_count, 3u);
  EXPECT_TRUE(page.more);
  EXPECT_EQ(page.entries.size(), 3u);
  EXPECT_EQ(page.last_key, cdx_key("M"));  // readers see keys without trailing spaces

  page = seek("M", 0, 2, true);
  EXPECT_EQ(page.records.size(), 2u);
  EXPECT_EQ(page.match_count, 5u);
  EXPECT_TRUE(page.more);
  EXPECT_EQ(page.entries.size(), 5u);

  page = seek("M", 4, 2, false);
  EXPECT_EQ(page.records, (std::vector<uint32_t>{104}));
  EXPECT_EQ(page.match_count, 5u);
  EXPECT_FALSE(page.more);

  page = seek("M", 5, 2, false, true);
  EXPECT_TRUE(page.records.empty());
  EXPECT_FALSE(page.more);
  EXPECT_TRUE(page.entries.empty());

  EXPECT_EQ(seek("EQ", 0, 10, false).records, (std::vector<uint32_t>{20, 30, 40}));
  EXPECT_EQ(seek("AB", 0, 10, false).records, (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(seek("AB  ", 0, 10, false).records, (std::vector<uint32_t>{2}));
  page = seek("ZZ", 0, 10, false);
  EXPECT_TRUE(page.records.empty());
  EXPECT_FALSE(page.more);
}

TEST_F(CdxSmallReadTest, ArgumentErrors) {
  EXPECT_EQ(error_of([&] { seek_cdx_prefix(dir / "NONE.CDX", "", cdx_key("A"), 0, 1, false); }),
            "CDX tag name is empty");
  EXPECT_EQ(error_of([&] { seek_cdx_prefix(dir / "NONE.CDX", "NAME", {}, 0, 1, false); }),
            "cannot open CDX: " + (dir / "NONE.CDX").string());
  EXPECT_EQ(error_of([&] { seek("", 0, 1, false); }), "CDX prefix is empty");
  EXPECT_EQ(error_of([&] { seek("A", 0, 0, false); }), "CDX page limit is zero");
  EXPECT_EQ(error_of([&] { seek("ABCDE", 0, 1, false); }), "CDX prefix exceeds key length");
  EXPECT_NO_THROW(seek("ABCD", 0, 1, false));
  EXPECT_EQ(error_of([&] { seek_cdx_prefix(path, "OTHER", cdx_key("A"), 0, 1, false); }),
            "CDX tag not found");
  EXPECT_EQ(seek_cdx_prefix(path, "name", cdx_key("AC"), 0, 9, false).records,
            (std::vector<uint32_t>{4, 5}));
  const auto range_error = [&](CdxKey lower, CdxKey upper, uint32_t batch, CdxRangeVisitor v) {
    return error_of([&] { scan_cdx_range(path, "NAME", lower, upper, batch, v, false); });
  };
  const CdxRangeVisitor keep = [](const CdxRecordBatch&) { return true; };
  EXPECT_EQ(range_error({}, {}, 1, keep), "CDX lower bound is empty");
  EXPECT_EQ(range_error(cdx_key("A"), {}, 0, keep), "CDX page limit is zero");
  EXPECT_EQ(range_error(cdx_key("A"), {}, 1, nullptr), "CDX range visitor is empty");
  EXPECT_EQ(range_error(cdx_key("A"), cdx_key("ABCDE"), 1, keep),
            "CDX range bound exceeds key length");
}

TEST_F(CdxSmallReadTest, ManyPrefixes) {
  const auto pages =
      scan_cdx_pages(path, "NAME", {cdx_key("AC"), cdx_key("AA"), cdx_key("AC")}, 0, 10, false);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].records, (std::vector<uint32_t>{4, 5}));
  EXPECT_EQ(pages[1].records, (std::vector<uint32_t>{1}));
  EXPECT_EQ(pages[2].records, pages[0].records);
  EXPECT_EQ(pages[2].pages_read, 0u);
  const auto mixed = scan_cdx_pages(path, "NAME", {cdx_key("ABZ"), cdx_key("EQ  ")}, 0, 10, false);
  EXPECT_EQ(mixed[0].records, (std::vector<uint32_t>{3}));
  EXPECT_EQ(mixed[1].records, (std::vector<uint32_t>{20, 30, 40}));
  EXPECT_TRUE(scan_cdx_pages(dir / "NONE.CDX", "NAME", {}, 0, 1, false).empty());
}

TEST_F(CdxSmallReadTest, RangesInBothDirections) {
  const auto walk = [&](const std::string& lower, const std::string& upper, bool descending) {
    std::vector<uint32_t> all;
    scan_cdx_range(
        path, "NAME", cdx_key(lower), cdx_key(upper), 100,
        [&](const CdxRecordBatch& batch) { all.insert(all.end(), batch.begin(), batch.end()); },
        descending);
    return all;
  };
  EXPECT_EQ(walk("AB", "AC", false), (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(walk("AB", "AC", true), (std::vector<uint32_t>{3, 2}));
  EXPECT_EQ(walk("EQ", "EQ!", false), (std::vector<uint32_t>{20, 30, 40}));
  EXPECT_EQ(walk("EQ", "EQ!", true), (std::vector<uint32_t>{40, 30, 20}));
  EXPECT_EQ(walk("EQ", "", true), (std::vector<uint32_t>{104, 103, 102, 101, 100, 40, 30, 20}));

  std::vector<size_t> sizes;
  EXPECT_TRUE(scan_cdx_range(
      path, "NAME", cdx_key("M"), {}, 2,
      [&](const CdxRecordBatch& b) {
        sizes.push_back(b.size());
        return true;
      },
      false));
  EXPECT_EQ(sizes, (std::vector<size_t>{2, 2, 1}));
  int calls = 0;
  EXPECT_FALSE(scan_cdx_range(
      path, "NAME", cdx_key("M"), {}, 2, [&](const CdxRecordBatch&) { return ++calls, false; },
      false));
  EXPECT_EQ(calls, 1);

  const CdxSeekPage page =
      read_cdx_range_page(path, "NAME", cdx_key("AB"), cdx_key("M"), 1, 2, false, false, true);
  EXPECT_EQ(page.records, (std::vector<uint32_t>{30, 20}));  // after skipping 40
  EXPECT_TRUE(page.more);
}

TEST(CdxTemplateReadTest, DescendingTagsAreListedButNotRead) {
  test::TempDir dir;
  test::write_cdx_template(dir / "T.CDX", {{tag_spec("DOWN", "NAME", 10, "", true),
                                            tag_spec("DOCTYPE", "DTOS(DATE)+TIME", 10, "A>1")}});
  const auto tags = read_cdx_tags(dir / "T.CDX");
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[0].name, "DOCTYPE");
  EXPECT_EQ(tags[0].key_expression, "DTOS(DATE)+TIME");
  EXPECT_EQ(tags[0].filter_expression, "A>1");
  EXPECT_TRUE(tags[1].descending);
  EXPECT_EQ(error_of([&] { seek_cdx_prefix(dir / "T.CDX", "DOWN", cdx_key("A"), 0, 1, false); }),
            "descending CDX tag is unsupported");
  EXPECT_TRUE(seek_cdx_prefix(dir / "T.CDX", "doctype", cdx_key("A"), 0, 1, false).records.empty());
}

// 100,000 keys (some equal) written once for the suite.
class CdxLargeReadTest : public ::testing::Test {
 protected:
  static inline test::TempDir* dir = nullptr;
  static inline std::vector<CdxLeafEntry> sorted;  // in entry order, keys padded
  static std::filesystem::path path() { return *dir / "LARGE.CDX"; }

  static void SetUpTestSuite() {
    dir = new test::TempDir();
    std::vector<CdxLeafEntry> entries;
    for (uint32_t record = 1; record <= 100000; ++record) {
      char key[16];
      std::snprintf(key, sizeof key, "K%06u", (record * 7919u) % 90001u);
      entries.push_back({cdx_key(key, 12), record});
    }
    sorted = entries;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
      return std::tie(a.key, a.record) < std::tie(b.key, b.record);
    });
    std::shuffle(entries.begin(), entries.end(), std::mt19937(1));
    test::write_cdx_fixture(dir->path(), "LARGE.CDX",
                            {tag_spec("CODE", "CODE", 12), tag_spec("EMPTY", "X", 12)},
                            {{"CODE", entries}});
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
    sorted.clear();
  }
};

TEST_F(CdxLargeReadTest, EveryKeyIsFoundBySeek) {
  CdxReadStats scope;
  size_t i = 0;
  while (i < sorted.size()) {
    size_t j = i;
    std::vector<uint32_t> expected;
    while (j < sorted.size() && sorted[j].key == sorted[i].key)
      expected.push_back(sorted[j++].record);
    CdxKey prefix = sorted[i].key;
    prefix.resize(7);
    const CdxSeekPage page = seek_cdx_prefix(path(), "CODE", prefix, 0, 100, false, true);
    ASSERT_EQ(page.records, expected) << test::key_text(prefix);
    i = j;
  }
  EXPECT_EQ(scope.counters().reader_opens, 1u);
  EXPECT_GT(scope.counters().node_hits, 0u);
  EXPECT_EQ(scope.counters().node_admission_misses, 0u);  // the whole index fits the budget
}

TEST_F(CdxLargeReadTest, RangeWalksDeliverEveryRecordInBothDirections) {
  const std::vector<uint32_t> expected = records_of(sorted);
  std::vector<uint32_t> up;
  scan_cdx_range(
      path(), "CODE", cdx_key("K"), {}, 1000,
      [&](const CdxRecordBatch& b) { up.insert(up.end(), b.begin(), b.end()); }, false);
  EXPECT_EQ(up, expected);
  std::vector<uint32_t> down;
  scan_cdx_range(
      path(), "CODE", cdx_key("K"), {}, 1000,
      [&](const CdxRecordBatch& b) { down.insert(down.end(), b.begin(), b.end()); }, true);
  std::reverse(down.begin(), down.end());
  EXPECT_EQ(down, expected);

  // A middle range, both ways, against the sorted list.
  const CdxKey lower = cdx_key("K030000"), upper = cdx_key("K030100");
  std::vector<uint32_t> middle;
  for (const auto& e : sorted) {
    if (compare_cdx_keys(e.key, lower, 12) >= 0 && compare_cdx_keys(e.key, upper, 12) < 0)
      middle.push_back(e.record);
  }
  const CdxSeekPage page =
      read_cdx_range_page(path(), "CODE", lower, upper, 0, 100000, false, true);
  EXPECT_EQ(page.records, middle);
  const CdxSeekPage reverse =
      read_cdx_range_page(path(), "CODE", lower, upper, 0, 100000, false, true, true);
  std::reverse(middle.begin(), middle.end());
  EXPECT_EQ(reverse.records, middle);
  EXPECT_TRUE(read_cdx_range_page(path(), "EMPTY", cdx_key("A"), {}, 0, 10, false).records.empty());
}

TEST_F(CdxLargeReadTest, SharedPrefixWalkMatchesSingleSeeks) {
  std::mt19937 random(3);
  std::vector<CdxKey> prefixes;
  for (int i = 0; i < 300; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "K%05u", static_cast<unsigned>(random() % 9100));
    prefixes.push_back(cdx_key(key));
  }
  prefixes.push_back(prefixes.front());
  const auto pages = scan_cdx_pages(path(), "CODE", prefixes, 1, 3, true);
  uint64_t shared_pages = 0, single_pages = 0;
  for (size_t i = 0; i < prefixes.size(); ++i) {
    const CdxSeekPage single = seek_cdx_prefix(path(), "CODE", prefixes[i], 1, 3, true);
    ASSERT_EQ(pages[i].records, single.records) << i;
    ASSERT_EQ(pages[i].entries, single.entries);
    ASSERT_EQ(pages[i].match_count, single.match_count);
    ASSERT_EQ(pages[i].more, single.more);
    ASSERT_EQ(pages[i].last_key, single.last_key);
    shared_pages += pages[i].pages_read;
    single_pages += single.pages_read;
  }
  EXPECT_LT(shared_pages, single_pages);
}

// Keys over a few bytes whose order differs from their byte values (Ё, №), spaces inside and at
// the end, and long runs of shared leading bytes: every prefix of up to three bytes must find
// exactly the entries that a comparison of every key with it finds, in key order, whether the
// pages come from the file or from the reader cache.
TEST(CdxCollationReadTest, PrefixSeeksFindWhatComparingEveryKeyFinds) {
  test::TempDir dir;
  const std::vector<uint8_t> alphabet = {'@', 0xB9, 'A', ' ', 0xC5, 0xA8, 0xC6, 'B'};
  std::mt19937 random(7);
  std::vector<CdxLeafEntry> entries;
  for (uint32_t record = 1; record <= 3000; ++record) {
    CdxKey key(1 + random() % 6);
    for (uint8_t& byte : key) byte = alphabet[random() % (record % 3 == 0 ? 2 : alphabet.size())];
    key.resize(6, ' ');
    entries.push_back({key, record});
  }
  test::write_cdx_fixture(dir.path(), "MIXED.CDX", {tag_spec("KEY", "KEY", 6)}, {{"KEY", entries}});
  std::sort(entries.begin(), entries.end(), [](const CdxLeafEntry& a, const CdxLeafEntry& b) {
    const int order = compare_cdx_keys(a.key, b.key, 6);
    return order != 0 ? order < 0 : a.record < b.record;
  });
  std::vector<CdxKey> prefixes;
  for (uint8_t a : alphabet) {
    prefixes.push_back({a});
    for (uint8_t b : alphabet) {
      prefixes.push_back({a, b});
      for (uint8_t c : alphabet) prefixes.push_back({a, b, c});
    }
  }
  for (const bool cached : {false, true}) {
    std::optional<CdxReadStats> scope;
    if (cached) scope.emplace();
    for (const CdxKey& prefix : prefixes) {
      std::vector<uint32_t> expected;
      for (const CdxLeafEntry& entry : entries) {
        if (compare_cdx_prefix(entry.key, prefix) == 0) expected.push_back(entry.record);
      }
      const CdxSeekPage page =
          seek_cdx_prefix(dir / "MIXED.CDX", "KEY", prefix, 0, 10000, false, true);
      ASSERT_EQ(page.records, expected) << test::key_text(prefix) << " cached " << cached;
    }
    const auto pages = scan_cdx_pages(dir / "MIXED.CDX", "KEY", prefixes, 0, 10000, false, true);
    for (size_t i = 0; i < prefixes.size(); ++i) {
      ASSERT_EQ(
          pages[i].records,
          seek_cdx_prefix(dir / "MIXED.CDX", "KEY", prefixes[i], 0, 10000, false, true).records)
          << test::key_text(prefixes[i]);
    }
    if (cached) {
      EXPECT_GT(scope->counters().node_hits, 0u);
      EXPECT_EQ(scope->counters().node_admission_misses, 0u);
    }
  }
}

TEST_F(CdxLargeReadTest, CountsIntoInstalledProviderCounters) {
  reset_cdx_open_files();  // the file is opened, measured and its tags read again
  data::ProviderTelemetryCounters counters;
  {
    data::ProviderCountersScope installed(counters);
    seek_cdx_prefix(path(), "CODE", cdx_key("K0001"), 0, 10, false);
  }
  EXPECT_EQ(counters.opens, 1u);
  EXPECT_GT(counters.cdx_pages, 2u);
  EXPECT_GT(counters.seeks, 2u);
  EXPECT_GE(counters.read_bytes, 1024u + 512u * 3);
  EXPECT_GT(counters.read_ms, 0u);
  EXPECT_EQ(data::provider_read_scope_depth(), 0u);
}

}  // namespace
}  // namespace pelmora77::database

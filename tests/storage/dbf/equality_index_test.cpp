// Equality indexes: the CDX plan, the ".eqi" cache file and a plain scan give the same records;
// caches are invalidated by a changed table; damaged cache files are ignored.
#include "storage/dbf/equality_index_internal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "core/telemetry/provider_telemetry_counters.h"
#include "storage/dbf/dbf_table.h"
#include "storage/dbf/row_selection.h"
#include "storage/process_state.h"
#include "tests/storage/cdx/cdx_fixture.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"

namespace pelmora77::database {
namespace {

namespace fs = std::filesystem;

constexpr int kRows = 3000;

std::string group_of(int i) { return "G" + std::to_string(i % 37); }

// CODE C(6), GRP C(4), NAME C(10); every 11th record deleted.
test::DbfSpec generated_spec() {
  test::DbfSpec spec;
  spec.fields = {{"CODE", 'C', 6}, {"GRP", 'C', 4}, {"NAME", 'C', 10}};
  for (int i = 0; i < kRows; ++i) {
    spec.rows.push_back(
        {i % 11 == 3, {std::to_string(100000 + i), group_of(i), "n" + std::to_string(i)}});
  }
  return spec;
}

std::string padded(const std::string& text, size_t width) {
  std::string result = text;
  result.resize(width, ' ');
  return result;
}

void write_group_cdx(const fs::path& folder, const std::string& name, const test::DbfSpec& spec) {
  std::vector<CdxLeafEntry> entries;
  for (size_t i = 0; i < spec.rows.size(); ++i) {
    if (spec.rows[i].deleted) continue;
    entries.push_back(
        {test::cdx_key(padded(spec.rows[i].values[1], 4) + spec.rows[i].values[0], 10),
         static_cast<uint32_t>(i + 1)});
  }
  test::write_cdx_fixture(
      folder, name,
      {test::tag_spec("BYCODE", "CODE", 6), test::tag_spec("GRPCODE", "GRP+CODE", 10)},
      {{"GRPCODE", entries}});
}

// Fills the memory cache with 16 other indexes so that the next request must look further.
void evict_memory_cache(const fs::path& folder) {
  test::DbfSpec spec;
  spec.fields = {{"A", 'C', 2}};
  spec.rows.push_back({false, {"x"}});
  test::write_dbf(folder / "evict.dbf", spec);
  const uint64_t size = fs::file_size(folder / "evict.dbf");
  const Table schema = read_table(folder / "evict.dbf", false);
  for (int i = 0; i < 16; ++i) {
    get_equality_index(folder / "evict.dbf", "F" + std::to_string(i), size, schema.header_length,
                       schema.record_length, 1, 1, 2, true, false);
  }
}

std::vector<uint32_t> records_of(const TableSelection& selection) {
  return selection.record_numbers;
}

TEST(EqualityIndexTest, CdxPlanEqiCacheAndScanSelectTheSameRows) {
  test::TempDir dir;
  const test::DbfSpec spec = generated_spec();
  test::write_dbf(dir / "WITHCDX.DBF", spec);
  write_group_cdx(dir.path(), "WITHCDX.CDX", spec);
  test::write_dbf(dir / "PLAIN.DBF", spec);

  using Route = std::function<std::vector<uint32_t>(const std::string& group)>;
  const std::vector<std::pair<const char*, Route>> routes = {
      {"cdx plan",
       [&](const std::string& g) {
         return records_of(
             select_table_where_exact(dir / "WITHCDX.DBF", {"CODE"}, "GRP", padded(g, 4)));
       }},
      {"exact scan map",
       [&](const std::string& g) {
         return records_of(
             select_table_where_exact(dir / "PLAIN.DBF", {"CODE"}, "GRP", padded(g, 4)));
       }},
      {"eqi cache file",
       [&](const std::string& g) {
         reset_equality_index_cache();
         std::vector<uint32_t> numbers;
         const std::string field = "GRP";
         read_dbf_table(dir / "PLAIN.DBF", true, nullptr, &field, &g, false, std::nullopt,
                        std::nullopt, nullptr, nullptr, &numbers);
         return numbers;
       }},
      {"eqi cache file after eviction",
       [&](const std::string& g) {
         evict_memory_cache(dir.path());
         std::vector<uint32_t> numbers;
         const std::string field = "GRP";
         read_dbf_table(dir / "PLAIN.DBF", true, nullptr, &field, &g, false, std::nullopt,
                        std::nullopt, nullptr, nullptr, &numbers);
         return numbers;
       }},
      {"plain scan",
       [&](const std::string& g) {
         return records_of(
             select_dbf_rows(dir / "PLAIN.DBF", {"CODE"}, {{"GRP", ComparisonOp::Equal, g}}));
       }},
  };
  // Writes the ".eqi" file once, so that the route above loads it after each eviction.
  read_table_where(dir / "PLAIN.DBF", {}, "GRP", "G0");
  ASSERT_TRUE(fs::exists(equality_cache_file_path(dir / "PLAIN.DBF", "GRP")));

  for (const std::string group : {"G0", "G5", "G36", "G99"}) {
    std::vector<uint32_t> expected;
    for (int i = 0; i < kRows; ++i) {
      if (i % 11 != 3 && group_of(i) == group) expected.push_back(static_cast<uint32_t>(i));
    }
    for (const auto& [name, route] : routes) {
      EXPECT_EQ(route(group), expected) << name << " " << group;
    }
  }
}

TEST(EqualityIndexTest, CdxPlanSeeksEachValueOnceAndRejectsShortValues) {
  test::TempDir dir;
  const test::DbfSpec spec = generated_spec();
  test::write_dbf(dir / "T.DBF", spec);
  write_group_cdx(dir.path(), "T.CDX", spec);
  const Table schema = read_table(dir / "T.DBF", false);
  data::ProviderTelemetryCounters first;
  {
    data::ProviderCountersScope scope(first);
    const auto result =
        read_equality_index(dir / "T.DBF", schema, "GRP", {"G1  ", "G1", "ZZZZ"}, true);
    EXPECT_EQ(result.found, (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(result.rows.empty());
  }
  EXPECT_GT(first.opens, 0u);
  data::ProviderTelemetryCounters second;
  {
    data::ProviderCountersScope scope(second);
    read_equality_index(dir / "T.DBF", schema, "GRP", {"G1  ", "ZZZZ"}, false);
  }
  EXPECT_EQ(second.opens, 0u);  // both values already validated
}

TEST(EqualityIndexTest, TagsThatCannotServeAreSkipped) {
  test::TempDir dir;
  test::DbfSpec spec;
  spec.fields = {{"CODE", 'C', 4}};
  spec.rows = {{false, {"AB"}}, {false, {"CD"}}};
  test::write_dbf(dir / "T.DBF", spec);
  // Only unusable tags: a filtered one, a descending one and one too short. The index falls
  // back to a scan and still answers.
  test::write_cdx_template(
      dir / "T.CDX", {{test::tag_spec("F", "CODE", 4, "CODE='AB'"),
                       test::tag_spec("D", "CODE", 4, "", true), test::tag_spec("S", "CODE", 2)}});
  const uint64_t size = fs::file_size(dir / "T.DBF");
  const Table schema = read_table(dir / "T.DBF", false);
  const auto entry = get_equality_index(dir / "T.DBF", "CODE", size, schema.header_length,
                                        schema.record_length, 2, 1, 4, true, true);
  EXPECT_EQ(entry->plan, nullptr);
  EXPECT_EQ(entry->exact_rows.at("CD  "), (std::vector<uint32_t>{1}));
}

TEST(EqualityIndexTest, ChangedTableRebuildsTheIndex) {
  test::TempDir dir;
  test::DbfSpec spec;
  spec.fields = {{"CODE", 'C', 4}};
  spec.rows = {{false, {"AB"}}, {false, {"CD"}}};
  test::write_dbf(dir / "T.DBF", spec);
  EXPECT_EQ(read_table_where(dir / "T.DBF", {}, "CODE", "CD").rows.size(), 1u);
  // Same size, new content (as an in-place record rewrite does), later write time.
  spec.rows = {{false, {"CD"}}, {false, {"CD"}}};
  test::write_dbf(dir / "T.DBF", spec);
  fs::last_write_time(dir / "T.DBF", fs::last_write_time(dir / "T.DBF") + std::chrono::seconds(2));
  EXPECT_EQ(read_table_where(dir / "T.DBF", {}, "CODE", "CD").rows.size(), 2u);
}

TEST(EqualityIndexTest, CacheFilesMustMatchTheirTable) {
  test::TempDir dir;
  EqualIndexEntry entry;
  entry.source_size = 1000;
  entry.trimmed_rows[hash_text64("A")] = {0, 2};
  const fs::path file = dir / "x.eqi";
  write_equality_cache_file(file, entry, 1, 2, 77, 65, 5, 3, 1, 4);
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::file_size(file), 68u + 24u);
  const auto loaded = load_equality_cache_file(file, 1, 2, 1000, 77, 65, 5, 3, 1, 4);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->trimmed_rows.at(hash_text64("A")), (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(load_equality_cache_file(file, 1, 2, 1000, 77, 65, 5, 4, 1, 4), nullptr);  // count
  EXPECT_EQ(load_equality_cache_file(file, 1, 2, 1001, 77, 65, 5, 3, 1, 4), nullptr);  // size
  EXPECT_EQ(load_equality_cache_file(file, 1, 2, 1000, 78, 65, 5, 3, 1, 4), nullptr);  // time
  EXPECT_EQ(load_equality_cache_file(file, 1, 2, 1000, 77, 65, 5, 2, 1, 4), nullptr);  // record 2
  std::string bytes = test::read_file(file);
  test::write_file(file, bytes + "tail");
  EXPECT_NE(load_equality_cache_file(file, 1, 2, 1000, 77, 65, 5, 3, 1, 4), nullptr);
  test::write_file(file, bytes.substr(0, bytes.size() - 1));
  EXPECT_EQ(load_equality_cache_file(file, 1, 2, 1000, 77, 65, 5, 3, 1, 4), nullptr);
  // A damaged file naming one record twice under one value would duplicate rows: refused.
  EqualIndexEntry repeated;
  repeated.source_size = 1000;
  repeated.trimmed_rows[hash_text64("A")] = {2, 2};
  write_equality_cache_file(file, repeated, 1, 2, 77, 65, 5, 3, 1, 4);
  EXPECT_EQ(load_equality_cache_file(file, 1, 2, 1000, 77, 65, 5, 3, 1, 4), nullptr);

  write_ordered_rows_file(dir / "x.ord", {2, 0}, 1, 2, 1000, 77, 65, 5, 3);
  EXPECT_EQ(load_ordered_rows_file(dir / "x.ord", 1, 2, 1000, 77, 65, 5, 3),
            (std::vector<uint32_t>{2, 0}));
  EXPECT_TRUE(load_ordered_rows_file(dir / "x.ord", 1, 2, 1000, 77, 65, 5, 2).empty());
  write_ordered_rows_file(dir / "dup.ord", {1, 1}, 1, 2, 1000, 77, 65, 5, 3);
  EXPECT_TRUE(load_ordered_rows_file(dir / "dup.ord", 1, 2, 1000, 77, 65, 5, 3).empty());
}

TEST(EqualityIndexTest, FieldOutsideTheRecordIsRefused) {
  test::TempDir dir;
  test::DbfSpec spec;
  spec.fields = {{"CODE", 'C', 4}};
  spec.rows = {{false, {"AB"}}};
  test::write_dbf(dir / "T.DBF", spec);
  const Table schema = read_table(dir / "T.DBF", false);
  EXPECT_THROW(get_equality_index(dir / "T.DBF", "CODE", fs::file_size(dir / "T.DBF"),
                                  schema.header_length, schema.record_length, 1, 3, 4, false, true),
               std::runtime_error);
}

}  // namespace
}  // namespace pelmora77::database

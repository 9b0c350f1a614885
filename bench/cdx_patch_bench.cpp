// Preparing the CDX patch set of one commit (a few removals and insertions spread over a
// 100,000-key tag), against one uncached prefix seek on the same file in the same run: a patch
// of a few keys should cost a few seeks, never a walk of the tag.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "storage/cdx/cdx_delta_patcher.h"
#include "storage/cdx/cdx_reader.h"
#include "storage/cdx/cdx_writer.h"
#include "tests/support/cdx_template_builder.h"

namespace {

using namespace pelmora77;

constexpr uint32_t kRecords = 100000;

database::CdxKey key_of(uint32_t record) {
  char text[16];
  std::snprintf(text, sizeof text, "K%06u", (record * 7919u) % 90001u);
  database::CdxKey key(text, text + 7);
  key.resize(12, ' ');
  return key;
}

const std::filesystem::path& fixture() {
  static const std::filesystem::path path = [] {
    const auto folder = std::filesystem::temp_directory_path() / "pelmora77-cdx-patch-bench";
    std::filesystem::create_directories(folder);
    const auto file = folder / "BENCH.CDX";
    std::filesystem::remove(file);
    test::write_cdx_template(folder / "T.CDX",
                             {{test::CdxTagSpec{"CODE", "CODE", 12, "", false, false}}});
    database::write_cdx(folder / "T.CDX", file, [](const database::CdxTagMetadata& tag) {
      database::CdxTagEntries entries{tag.name, {}};
      for (uint32_t record = 1; record <= kRecords; ++record) {
        entries.entries.push_back({key_of(record), record});
      }
      return entries;
    });
    return file;
  }();
  return path;
}

void BM_CdxSeekUncached(benchmark::State& state) {
  std::mt19937 random(1);
  for (auto _ : state) {
    const auto page = database::seek_cdx_prefix(fixture(), "CODE", key_of(random() % kRecords + 1),
                                                0, 10, false, true);
    benchmark::DoNotOptimize(page.records.size());
  }
}
BENCHMARK(BM_CdxSeekUncached);

void BM_CdxPatchFewKeys(benchmark::State& state) {
  std::mt19937 random(2);
  for (auto _ : state) {
    database::CdxTagChanges changes{"CODE", {}, {}};
    const uint32_t base = random() % (kRecords - 5000) + 1;
    for (uint32_t i = 0; i < 5; ++i) {
      const uint32_t record = base + i * 997;  // distinct records, spread over the tag
      changes.removals.push_back({key_of(record), record});
      changes.insertions.push_back({key_of(record + 13), record});
    }
    const auto set =
        database::patch_cdx(fixture(), [&](const database::CdxTagMetadata&) { return changes; });
    benchmark::DoNotOptimize(set.patches.size());
  }
}
BENCHMARK(BM_CdxPatchFewKeys);

}  // namespace

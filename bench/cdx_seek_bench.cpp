// CDX seeks per second and a full range walk, against reading the same file sequentially in
// the same run (the baseline: what the disk cache alone costs).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "storage/cdx/cdx_reader.h"
#include "storage/cdx/cdx_reader_cache.h"
#include "storage/cdx/cdx_writer.h"
#include "tests/support/cdx_template_builder.h"

namespace {

using namespace pelmora77;

const std::filesystem::path& fixture() {
  static const std::filesystem::path path = [] {
    const auto folder = std::filesystem::temp_directory_path() / "pelmora77-cdx-bench";
    std::filesystem::create_directories(folder);
    const auto file = folder / "BENCH.CDX";
    std::filesystem::remove(file);
    test::write_cdx_template(folder / "T.CDX",
                             {{test::CdxTagSpec{"CODE", "CODE", 12, "", false, false}}});
    database::write_cdx(folder / "T.CDX", file, [](const database::CdxTagMetadata& tag) {
      database::CdxTagEntries entries{tag.name, {}};
      for (uint32_t record = 1; record <= 100000; ++record) {
        char key[16];
        std::snprintf(key, sizeof key, "K%06u", (record * 7919u) % 90001u);
        database::CdxKey bytes(key, key + 7);
        bytes.resize(12, ' ');
        entries.entries.push_back({bytes, record});
      }
      return entries;
    });
    return file;
  }();
  return path;
}

void BM_SequentialFileRead(benchmark::State& state) {
  std::vector<char> buffer(1 << 16);
  for (auto _ : state) {
    std::ifstream in(fixture(), std::ios::binary);
    uint64_t total = 0;
    while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) total += in.gcount();
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_SequentialFileRead);

void BM_CdxSeekCached(benchmark::State& state) {
  database::CdxReadStats scope;
  std::mt19937 random(1);
  for (auto _ : state) {
    char key[16];
    std::snprintf(key, sizeof key, "K%06u", static_cast<unsigned>(random() % 90001));
    auto page = database::seek_cdx_prefix(fixture(), "CODE", database::CdxKey(key, key + 7), 0, 10,
                                          false, true);
    benchmark::DoNotOptimize(page);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CdxSeekCached);

void BM_CdxSeekUncached(benchmark::State& state) {
  std::mt19937 random(1);
  for (auto _ : state) {
    char key[16];
    std::snprintf(key, sizeof key, "K%06u", static_cast<unsigned>(random() % 90001));
    auto page = database::seek_cdx_prefix(fixture(), "CODE", database::CdxKey(key, key + 7), 0, 10,
                                          false, true);
    benchmark::DoNotOptimize(page);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CdxSeekUncached);

void BM_CdxFullRangeWalk(benchmark::State& state) {
  for (auto _ : state) {
    uint64_t count = 0;
    database::scan_cdx_range(
        fixture(), "CODE", database::CdxKey{'K'}, {}, 4096,
        [&](const database::CdxRecordBatch& batch) { count += batch.size(); }, state.range(0) != 0);
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_CdxFullRangeWalk)->Arg(0)->Arg(1);

}  // namespace

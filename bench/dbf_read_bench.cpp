// Table reads against the cost of reading the same file's bytes sequentially: a whole-table read
// (every record decoded), a page read, and a selective read by an indexed value. Each benchmark
// reports "ratio", its time per iteration divided by the sequential byte read of the same file
// measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "storage/dbf_table.h"
#include "tests/support/dbf_builder.h"

namespace {

namespace fs = std::filesystem;
using namespace pelmora77;

constexpr int kRows = 100000;

const fs::path& table_path() {
  static const fs::path path = [] {
    const fs::path folder = fs::temp_directory_path() / "pelmora-dbf-read-bench";
    fs::create_directories(folder);
    platform::set_environment_variable(u"PELMORA77_CACHE_DIR", (folder / "cache").u16string());
    test::DbfSpec spec;
    spec.fields = {{"CODE", 'C', 9}, {"GRP", 'C', 6}, {"NAME", 'C', 40}, {"SUM", 'N', 15, 2},
                   {"DAY", 'D', 8}};
    for (int i = 0; i < kRows; ++i) {
      spec.rows.push_back({false,
                           {std::to_string(100000000 + i), "G" + std::to_string(i % 500),
                            "name of row " + std::to_string(i), std::to_string(i) + ".25",
                            "20240131"}});
    }
    test::write_dbf(folder / "BENCH.DBF", spec);
    return folder / "BENCH.DBF";
  }();
  return path;
}

size_t read_bytes_sequentially(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buffer(1 << 16);
  size_t total = 0;
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    total += static_cast<size_t>(in.gcount());
  }
  return total;
}

// Seconds of one sequential read of the table file, best of several.
double sequential_seconds() {
  static const double seconds = [] {
    double best = 1e9;
    for (int i = 0; i < 20; ++i) {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(read_bytes_sequentially(table_path()));
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
  }();
  return seconds;
}

template <typename Body>
void run_with_ratio(benchmark::State& state, Body body) {
  const double baseline = sequential_seconds();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) body();
  const double per_iteration =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(state.iterations());
  state.counters["ratio"] = per_iteration / baseline;
}

void BM_SequentialFileRead(benchmark::State& state) {
  run_with_ratio(state, [] { benchmark::DoNotOptimize(read_bytes_sequentially(table_path())); });
}
BENCHMARK(BM_SequentialFileRead)->Unit(benchmark::kMillisecond);

void BM_FullTableRead(benchmark::State& state) {
  run_with_ratio(state, [] { benchmark::DoNotOptimize(database::read_table(table_path(), true)); });
}
BENCHMARK(BM_FullTableRead)->Unit(benchmark::kMillisecond);

void BM_ProjectedTableRead(benchmark::State& state) {
  const std::vector<std::string> projection = {"CODE", "SUM"};
  run_with_ratio(state, [&] {
    benchmark::DoNotOptimize(database::read_table_projected(table_path(), projection));
  });
}
BENCHMARK(BM_ProjectedTableRead)->Unit(benchmark::kMillisecond);

// One group of 200 rows out of 100000, through the trimmed equality index (cached after the
// first iteration, as repeated list reads are).
void BM_SelectiveReadByValue(benchmark::State& state) {
  const std::vector<std::string> projection = {"CODE", "NAME"};
  int group = 0;
  run_with_ratio(state, [&] {
    const std::string value = "G" + std::to_string(group++ % 500);
    benchmark::DoNotOptimize(database::read_table_where(table_path(), projection, "GRP", value));
  });
}
BENCHMARK(BM_SelectiveReadByValue)->Unit(benchmark::kMicrosecond);

void BM_PageRead(benchmark::State& state) {
  const std::vector<std::string> projection = {"CODE", "NAME"};
  run_with_ratio(state, [&] {
    benchmark::DoNotOptimize(database::read_table_page(table_path(), projection, 50000, 100));
  });
}
BENCHMARK(BM_PageRead)->Unit(benchmark::kMicrosecond);

}  // namespace

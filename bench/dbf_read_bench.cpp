// Table reads against the cost of reading the same file's bytes sequentially: a whole-table read
// (every record decoded), a page read, and a selective read by an indexed value. Each benchmark
// reports "ratio", its time per iteration divided by the sequential byte read of the same file
// measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "storage/dbf/dbf_table.h"

namespace {

namespace fs = std::filesystem;
using namespace pelmora77;

constexpr int kRows = 100000;

// CODE C(9), GRP C(6), NAME C(40), SUM N(15,2), DAY D(8): written here because the test
// fixture writers are not part of benchmark builds.
void write_bench_table(const fs::path& path) {
  struct Column {
    const char* name;
    char type;
    uint8_t length;
    uint8_t decimals;
  };
  const Column columns[] = {{"CODE", 'C', 9, 0},
                            {"GRP", 'C', 6, 0},
                            {"NAME", 'C', 40, 0},
                            {"SUM", 'N', 15, 2},
                            {"DAY", 'D', 8, 0}};
  const uint16_t header_length = 32 + 32 * 5 + 1;
  const uint16_t record_length = 1 + 9 + 6 + 40 + 15 + 8;
  std::string bytes(header_length, '\0');
  bytes[0] = 0x03;
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>((kRows >> (8 * i)) & 0xFF);
  bytes[8] = static_cast<char>(header_length & 0xFF);
  bytes[9] = static_cast<char>(header_length >> 8);
  bytes[10] = static_cast<char>(record_length & 0xFF);
  bytes[11] = static_cast<char>(record_length >> 8);
  for (int c = 0; c < 5; ++c) {
    const size_t at = 32 + 32 * c;
    std::copy_n(columns[c].name, std::strlen(columns[c].name), bytes.begin() + at);
    bytes[at + 11] = columns[c].type;
    bytes[at + 16] = static_cast<char>(columns[c].length);
    bytes[at + 17] = static_cast<char>(columns[c].decimals);
  }
  bytes[header_length - 1] = 0x0D;
  const auto left = [](std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
  };
  const auto right = [](const std::string& text, size_t width) {
    return std::string(width - text.size(), ' ') + text;
  };
  for (int i = 0; i < kRows; ++i) {
    bytes += " " + left(std::to_string(100000000 + i), 9) + left("G" + std::to_string(i % 500), 6) +
             left("name of row " + std::to_string(i), 40) + right(std::to_string(i) + ".25", 15) +
             "20240131";
  }
  bytes.push_back(0x1A);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

const fs::path& table_path() {
  static const fs::path path = [] {
    const fs::path folder = fs::temp_directory_path() / "pelmora-dbf-read-bench";
    fs::create_directories(folder);
    platform::set_environment_variable(u"PELMORA77_CACHE_DIR", (folder / "cache").u16string());
    write_bench_table(folder / "BENCH.DBF");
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
      best = std::min(
          best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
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

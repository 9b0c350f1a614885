// Reading a Moxel table document of 10,000 rows and 20 columns (every cell with a text, every
// row with a format record) against copying the file's bytes in memory. Each benchmark reports
// "ratio", its time per iteration divided by the byte copy of the same file measured in this run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tabledoc/moxel_reader.h"
#include "tests/support/moxel_writer.h"

namespace {

using namespace pelmora77;

const std::vector<uint8_t>& document_bytes() {
  static const std::vector<uint8_t> bytes = [] {
    test::MoxelFileSpec spec;
    spec.row_count = 10000;
    spec.column_count = 20;
    spec.fonts = {{0, "Arial"}};
    for (uint32_t row = 0; row < spec.row_count; ++row) {
      test::MoxelRowSpec line;
      line.row = row;
      for (uint32_t column = 0; column < spec.column_count; ++column) {
        test::MoxelCellSpec cell;
        cell.column = column;
        cell.format.mask = 0x1 | 0x4000;
        cell.format.text_colour = static_cast<uint8_t>(column);
        cell.text = test::cp1251(u"Ячейка ") + std::to_string(row * 20 + column);
        line.cells.push_back(std::move(cell));
      }
      spec.rows.push_back(std::move(line));
    }
    return test::write_moxel(spec);
  }();
  return bytes;
}

// Seconds of one copy of the file's bytes, best of several.
double copy_seconds() {
  static const double seconds = [] {
    double best = 1e9;
    for (int i = 0; i < 20; ++i) {
      const auto start = std::chrono::steady_clock::now();
      std::vector<uint8_t> copy = document_bytes();
      benchmark::DoNotOptimize(copy.data());
      best = std::min(
          best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
  }();
  return seconds;
}

template <typename Body>
void run_with_ratio(benchmark::State& state, Body body) {
  const double baseline = copy_seconds();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) body();
  const double per_iteration =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(state.iterations());
  state.counters["ratio"] = per_iteration / baseline;
}

void BM_MoxelByteCopy(benchmark::State& state) {
  run_with_ratio(state, [] {
    std::vector<uint8_t> copy = document_bytes();
    benchmark::DoNotOptimize(copy.data());
  });
}
BENCHMARK(BM_MoxelByteCopy)->Unit(benchmark::kMillisecond);

// The copy is part of each iteration: the reader takes its buffer over.
void BM_MoxelRead10000x20(benchmark::State& state) {
  run_with_ratio(state, [] {
    auto result = moxel::read_binary(std::vector<uint8_t>(document_bytes()));
    if (!result.status.ok) std::abort();
    benchmark::DoNotOptimize(result.document.cells.size());
  });
}
BENCHMARK(BM_MoxelRead10000x20)->Unit(benchmark::kMillisecond);

}  // namespace

// Opening a data session over a generated base of 500 catalog tables, with one schema worker and
// with four. Each benchmark reports "ratio", its time per opening divided by the time of an
// opening with one worker measured in the same run (the baseline).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/dbf/session/data_session.h"
#include "platform/file.h"
#include "storage/transaction/system_failure.h"
#include "tests/support/dbf_builder.h"

namespace {

namespace fs = std::filesystem;
using namespace pelmora77;

constexpr int kTables = 500;
constexpr int kRows = 200;

const fs::path& base_folder() {
  static const fs::path folder = [] {
    const fs::path path = database::to_fs_path(platform::temp_folder()) / "pelmora-bench-session";
    fs::remove_all(path);
    fs::create_directories(path);
    std::string dictionary;
    for (int table = 1; table <= kTables; ++table) {
      const std::string name = "SC" + std::to_string(table);
      dictionary += "T=" + name + "|Catalog " + std::to_string(table) + "|\r\n";
      dictionary += "F=ID|ID object|C|9|0|\r\nF=CODE|code|C|5|0|\r\nF=DESCR|name|C|40|0|\r\n";
      test::DbfSpec spec;
      spec.fields = {{"ID", 'C', 9, 0}, {"CODE", 'C', 5, 0}, {"DESCR", 'C', 40, 0}};
      for (int row = 1; row <= kRows; ++row) {
        spec.rows.push_back({false, {std::to_string(row), std::to_string(row), "Item"}});
      }
      test::write_dbf(path / (name + ".DBF"), spec);
    }
    std::ofstream(path / "1Zu7.DD", std::ios::binary) << dictionary;
    return path;
  }();
  return folder;
}

double open_seconds(unsigned workers) {
  const auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(
      data::open_data_session(database::from_fs_path(base_folder()), nullptr, workers));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of a few single-worker openings: the baseline of the ratio.
double baseline_seconds() {
  static const double best = [] {
    double value = open_seconds(1);
    for (int round = 0; round < 4; ++round) value = std::min(value, open_seconds(1));
    return value;
  }();
  return best;
}

void BM_OpenSession(benchmark::State& state) {
  const auto workers = static_cast<unsigned>(state.range(0));
  const double baseline = baseline_seconds();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        data::open_data_session(database::from_fs_path(base_folder()), nullptr, workers));
  }
  const double per_iteration =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(state.iterations());
  state.counters["ratio"] = per_iteration / baseline;
}
BENCHMARK(BM_OpenSession)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

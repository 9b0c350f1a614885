// Reads of the constant value source against reading the rows of the same 1SCONST alone (every
// record decoded by the table reader), measured in the same run: 1,000 different constants, and
// one periodic attribute at 1,000 different dates out of a history of 100,000 rows. Each
// benchmark reports "ratio", its time per iteration divided by the baseline's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/value/dates/calendar_date.h"
#include "data/constants/constant_value_source.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_table.h"
#include "tests/support/dbf_builder.h"

namespace {

namespace fs = std::filesystem;
using namespace pelmora77;

constexpr int kConstants = 1000;
constexpr int kHistory = 100000;
constexpr char kElement[] = "     7   ";

std::string base36(uint64_t number) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[number % 36]);
    number /= 36;
  } while (number != 0);
  return std::string(4 - text.size(), ' ') + text;
}

std::string dbf_date(const value::V7Date& date) {
  const std::string text = value::format_date_time(date);
  return text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2);
}

// Constants 1..1000, then attribute 5000 of one element with one setting a day from 1800-01-01.
const fs::path& base_folder() {
  static const fs::path folder = [] {
    const fs::path path = fs::temp_directory_path() / "pelmora-constant-read-bench";
    fs::create_directories(path);
    test::DbfSpec spec;
    spec.fields = {{"OBJID", 'C', 9},  {"ID", 'C', 4},    {"DATE", 'D', 8},  {"VALUE", 'C', 23},
                   {"DOCID", 'C', 9},  {"TIME", 'C', 6},  {"ACTNO", 'N', 6}, {"LINENO", 'N', 4},
                   {"TVALUE", 'C', 3}, {"PARTNO", 'N', 3}};
    for (int i = 1; i <= kConstants; ++i) {
      spec.rows.push_back({false,
                           {"     0   ", base36(i), "", "value " + std::to_string(i), "     0   ",
                            "", "0", "0", "", "0"}});
    }
    value::V7Date day{1800, 1, 1};
    for (int i = 0; i < kHistory; ++i) {
      spec.rows.push_back({false,
                           {kElement, base36(5000), dbf_date(day), std::to_string(i) + ".00",
                            "     0   ", "", "0", "0", "", "0"}});
      value::add_days_to_date(day, 1, day);
    }
    test::write_dbf(path / "1SCONST.DBF", spec);
    return path;
  }();
  return folder;
}

double baseline_seconds() {
  static const double seconds = [] {
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(database::read_table(base_folder() / "1SCONST.DBF", true));
      best = std::min(
          best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
  }();
  return seconds;
}

template <typename Body>
void run_with_ratio(benchmark::State& state, Body body) {
  const double baseline = baseline_seconds();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) body();
  const double per_iteration =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(state.iterations());
  state.counters["ratio"] = per_iteration / baseline;
}

void BM_ReadConstantRows(benchmark::State& state) {
  run_with_ratio(state, [] {
    benchmark::DoNotOptimize(database::read_table(base_folder() / "1SCONST.DBF", true));
  });
}
BENCHMARK(BM_ReadConstantRows)->Unit(benchmark::kMillisecond);

void BM_ReadThousandConstants(benchmark::State& state) {
  std::vector<application::ConstantDefinition> constants(kConstants);
  for (int i = 0; i < kConstants; ++i) {
    const std::string id = std::to_string(i + 1);
    constants[i].id = std::u16string(id.begin(), id.end());
    constants[i].type_code = u"S";
    constants[i].length = 23;
  }
  constant::DbfConstantValueSource source(base_folder().u16string());
  run_with_ratio(state, [&] {
    for (const application::ConstantDefinition& definition : constants) {
      benchmark::DoNotOptimize(source.read_constant(definition, std::nullopt));
    }
  });
}
BENCHMARK(BM_ReadThousandConstants)->Unit(benchmark::kMillisecond);

void BM_PeriodicValueAtThousandDates(benchmark::State& state) {
  application::MetadataParameter price;
  price.id = u"5000";
  price.type_code = u"N";
  price.length = 10;
  price.precision = 2;
  price.periodic = true;
  value::Reference owner;
  owner.object_kind = u"catalog";
  owner.metadata = u"20";
  owner.storage = u"dbf-id:202020202037202020";
  owner.identity_mode = value::identity_mode::storage;
  std::vector<std::u16string> dates;
  value::V7Date day{1800, 1, 1};
  for (int i = 0; i < 1000; ++i) {
    const std::string text = value::format_date_time(day).substr(0, 10);
    dates.emplace_back(text.begin(), text.end());
    value::add_days_to_date(day, kHistory / 1000, day);
  }
  constant::DbfConstantValueSource source(base_folder().u16string());
  run_with_ratio(state, [&] {
    for (const std::u16string& date : dates) {
      benchmark::DoNotOptimize(source.read_periodic_attribute(price, owner, date, std::nullopt));
    }
  });
}
BENCHMARK(BM_PeriodicValueAtThousandDates)->Unit(benchmark::kMillisecond);

// The image built anew (after an invalidation) and one constant read from it.
void BM_ImageRebuild(benchmark::State& state) {
  application::ConstantDefinition first;
  first.id = u"1";
  first.type_code = u"S";
  constant::DbfConstantValueSource source(base_folder().u16string());
  run_with_ratio(state, [&] {
    source.refresh_snapshot();
    benchmark::DoNotOptimize(source.read_constant(first, std::nullopt));
  });
}
BENCHMARK(BM_ImageRebuild)->Unit(benchmark::kMillisecond);

}  // namespace

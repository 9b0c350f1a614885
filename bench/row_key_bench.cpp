// The predicates that list reads run over every candidate row to drop rows already shown or
// not wanted, against the plainest work that answers the same question: looking the field's
// stored bytes up as they are, and looking up the row's texts joined without length prefixes.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "data/dbf/reads/row_key_helpers.h"
#include "storage/dbf/dbf_field_text.h"

namespace {

using namespace pelmora77;

const std::vector<database::Field> kBenchLayout = {
    {"CODE", 'C', 9, 0}, {"DESCR", 'C', 25, 0}, {"PRICE", 'N', 12, 2}};

std::vector<database::Row> bench_rows() {
  std::vector<database::Row> rows;
  for (int i = 0; i < 1024; ++i) {
    std::string code = std::to_string(i);
    code.insert(0, 9 - code.size(), ' ');
    std::string descr = "Item " + std::to_string(i);
    descr.resize(25, ' ');
    std::string record = " " + code + descr + "      123.45";
    rows.push_back(database::decode_dbf_record_fields(
        kBenchLayout, reinterpret_cast<const uint8_t*>(record.data()), record.size()));
  }
  return rows;
}

const std::vector<database::Row> kRows = bench_rows();
const std::vector<int32_t> kColumns = {0, 1};

void BM_RawCellLookupBaseline(benchmark::State& state) {
  std::unordered_set<std::string> raw = {kRows[7].values[1].raw};
  size_t row = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(!raw.contains(kRows[row].values[1].raw));
    row = (row + 1) % kRows.size();
  }
}
BENCHMARK(BM_RawCellLookupBaseline);

void BM_RowCellAbsentFromSet(benchmark::State& state) {
  std::unordered_set<std::string> raw = {kRows[7].values[1].raw};
  size_t row = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(data::row_cell_absent_from_set(kRows, row, 1, raw));
    row = (row + 1) % kRows.size();
  }
}
BENCHMARK(BM_RowCellAbsentFromSet);

void BM_JoinedTextsLookupBaseline(benchmark::State& state) {
  const auto joined = [](const database::Row& row) {
    std::u16string text;
    for (const int32_t column : kColumns) text += data::field_value_to_text(row.values[column]);
    return text;
  };
  std::unordered_set<std::u16string> keys = {joined(kRows[7])};
  size_t row = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(!keys.contains(joined(kRows[row])));
    row = (row + 1) % kRows.size();
  }
}
BENCHMARK(BM_JoinedTextsLookupBaseline);

void BM_RowTextsAbsentFromSet(benchmark::State& state) {
  std::unordered_set<std::string> keys = {data::texts_key(data::column_texts(kRows[7], kColumns))};
  size_t row = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(data::row_texts_absent_from_set(kRows[row], kColumns, keys));
    row = (row + 1) % kRows.size();
  }
}
BENCHMARK(BM_RowTextsAbsentFromSet);

}  // namespace

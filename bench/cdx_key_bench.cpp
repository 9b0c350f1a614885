// CDX keys built from compiled expressions, the provider's per-row work when it keeps index tags
// in step, against a plain copy of the same bytes: the journal's date-order key (adjacent fields,
// one copy) and a key with an upper-cased name and a right-aligned number.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "storage/images/cdx_key_layout.h"

namespace {

using namespace pelmora77;

database::Table journal_layout() {
  database::Table layout;
  layout.fields = {{"IDDOCDEF", 'C', 4}, {"DATE", 'D', 8},   {"TIME", 'C', 6},
                   {"IDDOC", 'C', 9},    {"DESCR", 'C', 25}, {"SUM", 'N', 15, 2}};
  for (const database::Field& field : layout.fields) layout.record_length += field.length;
  layout.record_length += 1;
  return layout;
}

const std::vector<uint8_t> kRecord = [] {
  const std::string text = std::string(" ") + "  12" + "20240131" + "  1A2B" + "   12ABC " +
                           "\xEF\xF0\xE8\xF5\xEE\xE4\xED\xFB\xE9 \xEE\xF0\xE4\xE5\xF0 17       " +
                           "        1234.50";
  return std::vector<uint8_t>(text.begin(), text.end());
}();

void BM_CopyBaseline(benchmark::State& state) {
  std::string key;
  for (auto _ : state) {
    key.assign(reinterpret_cast<const char*>(kRecord.data()) + 5, 23);
    benchmark::DoNotOptimize(key.data());
  }
}
BENCHMARK(BM_CopyBaseline);

void BM_DateOrderKey(benchmark::State& state) {
  const data::CdxKeyLayout layout =
      data::compile_cdx_key_layout(journal_layout(), "DTOS(DATE)+TIME+IDDOC");
  std::string key;
  for (auto _ : state) {
    data::build_cdx_key(layout, kRecord, key);
    benchmark::DoNotOptimize(key.data());
  }
}
BENCHMARK(BM_DateOrderKey);

void BM_UpperAndNumberKey(benchmark::State& state) {
  const data::CdxKeyLayout layout =
      data::compile_cdx_key_layout(journal_layout(), "UPPER(DESCR)+STR(SUM,15)+IDDOC");
  std::vector<uint8_t> key;
  for (auto _ : state) {
    data::build_cdx_key_bytes(layout, kRecord, key);
    benchmark::DoNotOptimize(key.data());
  }
}
BENCHMARK(BM_UpperAndNumberKey);

void BM_UpperAndNumberKeyText(benchmark::State& state) {
  const data::CdxKeyLayout layout =
      data::compile_cdx_key_layout(journal_layout(), "UPPER(DESCR)+STR(SUM,15)+IDDOC");
  std::string key;
  for (auto _ : state) {
    data::build_cdx_key(layout, kRecord, key);
    benchmark::DoNotOptimize(key.data());
  }
}
BENCHMARK(BM_UpperAndNumberKeyText);

}  // namespace

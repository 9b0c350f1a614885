// Hot text paths against plain baselines of the same size in the same run: name keys of the
// run-time registries (validate + fold) against a plain copy, the same key folded into a buffer
// the caller keeps (no allocation) against the same copy, folded comparison against memcmp,
// Windows-1251 decoding against byte widening, and an inactive timing span against nothing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "core/profiling/phase_span.h"
#include "core/text/text.h"

namespace {

using namespace pelmora77;

const std::string kName = "СправочникНоменклатуры.НайтиПоКоду";
const std::string kNameLower = "справочникноменклатуры.найтипокоду";

void BM_NameCopyBaseline(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(std::string(kName.data(), kName.size()));
}
BENCHMARK(BM_NameCopyBaseline);

void BM_NameKey(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(text::utf8_copy_or_empty(kName));
}
BENCHMARK(BM_NameKey);

void BM_NameKeyIntoBuffer(benchmark::State& state) {
  std::string buffer;
  for (auto _ : state) {
    benchmark::DoNotOptimize(text::utf8_fold_into(kName, buffer));
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_NameKeyIntoBuffer);

void BM_NameMemcmpBaseline(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::memcmp(kName.data(), kNameLower.data(), kName.size()));
  }
}
BENCHMARK(BM_NameMemcmpBaseline);

void BM_NameFoldedEqual(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(text::utf8_equal(kName, kNameLower));
}
BENCHMARK(BM_NameFoldedEqual);

const std::string kCp1251Row = [] {
  std::string row;
  for (int i = 0; i < 4096; ++i) row.push_back(static_cast<char>(0x20 + (i * 7) % 0xE0));
  return row;
}();

void BM_WidenBytesBaseline(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(value::widen_ascii(kCp1251Row.data(), kCp1251Row.size()));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kCp1251Row.size()));
}
BENCHMARK(BM_WidenBytesBaseline);

void BM_DecodeCp1251(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(text::decode_cp1251(kCp1251Row));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kCp1251Row.size()));
}
BENCHMARK(BM_DecodeCp1251);

void BM_EmptyLoopBaseline(benchmark::State& state) {
  int counter = 0;
  for (auto _ : state) benchmark::DoNotOptimize(++counter);
}
BENCHMARK(BM_EmptyLoopBaseline);

void BM_InactivePhaseSpan(benchmark::State& state) {
  for (auto _ : state) {
    profiling::PhaseSpan span("bench.inactive");
    span.finish();
  }
}
BENCHMARK(BM_InactivePhaseSpan);

}  // namespace

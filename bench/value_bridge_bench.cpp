// The value bridge is on the road of nearly every call between the interpreter and the
// services. Retaining and restoring are measured against copying the applied value into a
// shared block (the allocation retaining must make anyway), so the ratios show what the
// projection and its check add.
#include <benchmark/benchmark.h>

#include "core/value/applied/v7_value.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/runtime/runtime_value.h"

namespace {

using namespace pelmora77;

value::V7Value number_value() {
  value::V7Value v;
  v.kind = value::kind::number;
  v.number = u"12345.67";
  return v;
}

value::V7Value catalog_value() {
  value::V7Value v;
  v.kind = value::kind::catalog_reference;
  v.has_reference = true;
  v.reference.object_kind = u"catalog";
  v.reference.metadata = u"Номенклатура";
  v.reference.storage = u"dbf-id:2020202031";
  v.reference.identity_mode = value::identity_mode::storage;
  value::set_presentation_text(v, u"Стол письменный");
  return v;
}

value::V7Value value_for(int64_t which) { return which == 0 ? number_value() : catalog_value(); }

void BM_CopyIntoSharedBlock(benchmark::State& state) {
  const value::V7Value v = value_for(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(value::make_shared_v7_value(v));
}

void BM_Retain(benchmark::State& state) {
  const value::V7Value v = value_for(state.range(0));
  for (auto _ : state) {
    module::RuntimeValue r;
    value::retain_v7_value(v, &r);
    benchmark::DoNotOptimize(r);
  }
}

void BM_RestoreTyped(benchmark::State& state) {
  module::RuntimeValue r;
  value::retain_v7_value(value_for(state.range(0)), &r);
  value::V7Value scratch;
  for (auto _ : state) benchmark::DoNotOptimize(value::restore_typed_v7_value(r, scratch));
}

void BM_RestoreCopy(benchmark::State& state) {
  module::RuntimeValue r;
  value::retain_v7_value(value_for(state.range(0)), &r);
  for (auto _ : state) {
    value::V7Value out;
    value::restore_v7_value(r, &out);
    benchmark::DoNotOptimize(out);
  }
}

// Run-time values are copied into argument vectors, responses and variable tables.
void BM_CopyRuntimeValue(benchmark::State& state) {
  module::RuntimeValue r;
  value::retain_v7_value(value_for(state.range(0)), &r);
  for (auto _ : state) {
    module::RuntimeValue copy = r;
    benchmark::DoNotOptimize(copy);
  }
}

// Arguments: 0 a number, 1 a catalog reference with a presentation.
BENCHMARK(BM_CopyIntoSharedBlock)->Arg(0)->Arg(1);
BENCHMARK(BM_Retain)->Arg(0)->Arg(1);
BENCHMARK(BM_RestoreTyped)->Arg(0)->Arg(1);
BENCHMARK(BM_RestoreCopy)->Arg(0)->Arg(1);
BENCHMARK(BM_CopyRuntimeValue)->Arg(0)->Arg(1);

}  // namespace

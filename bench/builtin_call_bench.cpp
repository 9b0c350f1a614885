// A call of a built-in function from module code: by name through the module context's member
// dispatcher (its stages, then the registry's folded-key lookup and envelope), through a linked
// call made once for the call site, and through the link's direct path that builds no request.
// The baseline is calling the same body straight, so the ratios show what each road adds.
#include <benchmark/benchmark.h>

#include "core/value/runtime/runtime_responses.h"
#include "runtime/module/module_context.h"
#include "runtime/registry/call_conventions.h"
#include "runtime/registry/linked_runtime_call.h"

namespace {

using namespace pelmora77;

module::RegisteredCallDescriptor empty_value_descriptor() {
  module::RegisteredCallDescriptor descriptor;
  descriptor.first_mode = 1;
  descriptor.second_mode = module::request_kind::global_name;
  descriptor.owner_kind = 6;
  descriptor.member_id = 6;
  descriptor.russian_name = "ПустоеЗначение";
  return descriptor;
}

module::RuntimeRequest empty_value_request() {
  module::RuntimeRequest request;
  request.name = "ПустоеЗначение";
  request.member = "ПустоеЗначение";
  request.arguments.push_back(module::RuntimeValue::from_text("   "));
  return request;
}

void BM_BodyStraight(benchmark::State& state) {
  const module::RuntimeRequest request = empty_value_request();
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        module::make_number_response(module::is_empty_runtime_value(request.arguments[0]) ? 1 : 0));
  }
}

void BM_CallByName(benchmark::State& state) {
  module::ModuleContext context(module::ModuleContextSetup{});
  const module::RuntimeRequest request = empty_value_request();
  for (auto _ : state) {
    module::RuntimeResponse response;
    context.call(response, request);
    benchmark::DoNotOptimize(response);
  }
}

void BM_CallLinked(benchmark::State& state) {
  module::ModuleContext context(module::ModuleContextSetup{});
  const module::RuntimeRequest request = empty_value_request();
  const auto link = context.global_context().link_registered_call(empty_value_descriptor());
  if (!link) state.SkipWithError("no link");
  for (auto _ : state) benchmark::DoNotOptimize(link->call(&context.global_context(), request));
}

void BM_CallDirect(benchmark::State& state) {
  module::ModuleContext context(module::ModuleContextSetup{});
  const module::RuntimeValue argument = module::RuntimeValue::from_text("   ");
  const auto link = context.global_context().link_registered_call(empty_value_descriptor());
  if (!link) state.SkipWithError("no link");
  for (auto _ : state) {
    benchmark::DoNotOptimize(link->call_direct(&context.global_context(),
                                               module::DirectCallView{nullptr, &argument, 1}));
  }
}

}  // namespace

BENCHMARK(BM_BodyStraight);
BENCHMARK(BM_CallByName);
BENCHMARK(BM_CallLinked);
BENCHMARK(BM_CallDirect);

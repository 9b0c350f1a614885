// Binding at load time: decoding a 2,000-line module with its binding passes (frames, proofs,
// plans, compact code, bound programs and their checks) against decoding it alone, in the same
// run. The counter "bound_over_decoded" is the ratio of the two times.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <string>

#include "core/text/lower_hex.h"
#include "language/ir/binding.h"
#include "language/ir/ir_decoder.h"
#include "language/ir/module_compiler.h"
#include "platform/sha256.h"

namespace {

using namespace pelmora77;

std::string module_text() {
  std::string text = "Перем Итог;\n";
  for (int p = 0; p < 83; ++p) {
    text += "Функция Шаг" + std::to_string(p) + "(А, Б = 1)\n";
    text += "  Сумма = 0;\n  Т = СоздатьОбъект(\"ТаблицаЗначений\");\n  Для И = 1 По А Цикл\n";
    for (int i = 0; i < 6; ++i)
      text += "    Если И % 3 = " + std::to_string(i % 3) +
              " Тогда\n      Сумма = Сумма + И * Б + СтрДлина(Т.Колонка);\n" + "    КонецЕсли;\n";
    text += "  КонецЦикла;\n  Возврат Сумма;\nКонецФункции\n";
  }
  return text;
}

double decode_milliseconds(const std::string& image, const std::string& digest, size_t length,
                           module_ir::BindingPass pass) {
  module_ir::set_binding_pass(pass);
  module_ir::Module module;
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  module_ir::decode_module(reinterpret_cast<const uint8_t*>(image.data()), image.size(), digest,
                           length, module, error);
  const auto end = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(module.ready);
  return std::chrono::duration<double, std::milli>(end - start).count();
}

void BM_DecodeWithBindingVersusDecodeAlone(benchmark::State& state) {
  const std::string text = module_text();
  std::string image;
  std::string error;
  if (!module_ir::compile_module_text(text, image, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::array<uint8_t, 32> sha{};
  platform::sha256(reinterpret_cast<const uint8_t*>(text.data()), text.size(), sha);
  const std::string digest = text::to_lower_hex(sha.data(), sha.size());
  double bound = 0;
  double decoded = 0;
  for (auto _ : state) {
    bound += decode_milliseconds(image, digest, text.size(), &module_ir::run_binding_pass);
    decoded += decode_milliseconds(image, digest, text.size(), nullptr);
  }
  module_ir::set_binding_pass(&module_ir::run_binding_pass);
  const double rounds = static_cast<double>(state.iterations());
  state.counters["bound_ms"] = bound / rounds;
  state.counters["decoded_ms"] = decoded / rounds;
  state.counters["bound_over_decoded"] = decoded > 0 ? bound / decoded : 0;
}
BENCHMARK(BM_DecodeWithBindingVersusDecodeAlone)->Unit(benchmark::kMillisecond);

}  // namespace

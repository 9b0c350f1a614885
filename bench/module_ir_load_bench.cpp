// Loading a 2,000-line module through the compiled-module cache: cold (our compiler run as a
// child process, then a full decode) against warm (the cache file read and decoded by a fresh
// process's tables) and hot (the in-memory entry). The counters give each load's time and the
// ratio cold / warm.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "language/ir/compiled_module_cache.h"
#include "platform/environment.h"
#include "platform/process_info.h"

namespace {

using namespace pelmora77;
namespace fs = std::filesystem;

std::string module_text() {
  std::string text = "Перем Итог;\n";
  for (int p = 0; p < 83; ++p) {
    text += "Функция Шаг" + std::to_string(p) + "(А, Б = 1)\n";
    text += "  Сумма = 0;\n  Для И = 1 По А Цикл\n";
    for (int i = 0; i < 6; ++i)
      text += "    Если И % 3 = " + std::to_string(i % 3) +
              " Тогда\n      Сумма = Сумма + И * Б;\n" + "    КонецЕсли;\n";
    text += "  КонецЦикла;\n  Возврат Сумма;\nКонецФункции\n";
  }
  return text;
}

double milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

void BM_ModuleLoadColdVersusWarm(benchmark::State& state) {
  const std::string text = module_text();
  const fs::path self(platform::current_executable_path());
  const fs::path profile = fs::temp_directory_path() / "pelmora77-module-ir-bench";
  fs::remove_all(profile);
  platform::set_environment_variable(
      u"PELMORA77_SYNTAX_IR_COMPILER",
      (self.parent_path().parent_path() / "syntax-ir" / "Pelmora.Syntax.Ir.exe").u16string());
  module_ir::CompilerDescriptor compiler;
  std::string status;
  if (!module_ir::prepare_compiler(&compiler, &status)) {
    state.SkipWithError(status.c_str());
    return;
  }
  module_ir::ModuleIdentity identity;
  module_ir::prepare_interprocedural_types(text.data(), text.size(), "bench", compiler, &identity,
                                           &status);
  auto load = [&] {
    module_ir::SharedModule module;
    module_ir::SharedIr ir;
    if (!module_ir::compile_or_load_module(text.data(), text.size(), compiler, identity, &module,
                                           &ir, &status))
      state.SkipWithError(status.c_str());
  };
  double cold = 0, warm = 0, hot = 0;
  int64_t rounds = 0;
  for (auto _ : state) {
    fs::remove_all(profile);
    platform::set_environment_variable(u"LOCALAPPDATA", profile.u16string());
    module_ir::clear_compiled_module_cache();
    auto t0 = std::chrono::steady_clock::now();
    load();  // compiles and stores the file
    auto t1 = std::chrono::steady_clock::now();
    module_ir::clear_compiled_module_cache();
    load();  // reads and decodes the file
    auto t2 = std::chrono::steady_clock::now();
    load();  // the in-memory entry
    auto t3 = std::chrono::steady_clock::now();
    cold += milliseconds(t1 - t0);
    warm += milliseconds(t2 - t1);
    hot += milliseconds(t3 - t2);
    ++rounds;
  }
  state.counters["cold_ms"] = cold / rounds;
  state.counters["warm_ms"] = warm / rounds;
  state.counters["hot_ms"] = hot / rounds;
  state.counters["ratio_cold_to_warm"] = cold / warm;
  state.counters["lines"] = static_cast<double>(std::count(text.begin(), text.end(), '\n'));
  fs::remove_all(profile);
  module_ir::clear_compiled_module_cache();
}
BENCHMARK(BM_ModuleLoadColdVersusWarm)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

// The source interpreter on a loop of 1,000,000 iterations with arithmetic, a string
// concatenation and a procedure call, against the same loop in python3 in the same run (the
// python side times its own loop, so its start-up is not counted). The target is at most twice
// python3's time; the ratio is printed as the counter "ratio_to_python3" of the interpreter.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "language/source/source_module_program.h"

namespace {

using namespace pelmora77;

constexpr const char* kModule = R"(Функция Добавить(А, Б)
	Возврат А + Б;
КонецФункции

Процедура Прогон()
	Сумма = 0;
	Текст = "";
	Для Н = 1 По 1000000 Цикл
		Сумма = Сумма + Н * 2 - 1;
		Текст = "шаг " + Н;
		Сумма = Добавить(Сумма, 1);
	КонецЦикла;
КонецПроцедуры
)";

constexpr const char* kPython = R"(python3 -c '
import time
def add(a, b):
    return a + b
def run():
    s = 0
    t = ""
    for n in range(1, 1000001):
        s = s + n * 2 - 1
        t = "шаг " + str(n)
        s = add(s, 1)
start = time.perf_counter()
run()
print(time.perf_counter() - start)
')";

double python_seconds() {
  FILE* pipe = popen(kPython, "r");
  if (!pipe) return 0;
  char buffer[64] = {};
  const bool read = std::fgets(buffer, sizeof buffer, pipe) != nullptr;
  pclose(pipe);
  return read ? std::strtod(buffer, nullptr) : 0;
}

double interpreter_seconds() {
  const module::SourceModuleProgram program(kModule);
  const auto start = std::chrono::steady_clock::now();
  const module::ExecutionOutcome outcome = program.run("Прогон");
  const auto end = std::chrono::steady_clock::now();
  if (outcome.code != "ok") return 0;
  return std::chrono::duration<double>(end - start).count();
}

double last_python = 0;

void BM_Python3Loop(benchmark::State& state) {
  for (auto _ : state) {
    last_python = python_seconds();
    if (last_python <= 0) {
      state.SkipWithError("python3 did not run");
      return;
    }
    state.SetIterationTime(last_python);
  }
}
BENCHMARK(BM_Python3Loop)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SourceInterpreterLoop(benchmark::State& state) {
  double total = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    const double seconds = interpreter_seconds();
    if (seconds <= 0) {
      state.SkipWithError("the module failed");
      return;
    }
    state.SetIterationTime(seconds);
    total += seconds;
    ++runs;
  }
  if (last_python > 0 && runs > 0) state.counters["ratio_to_python3"] = total / runs / last_python;
}
BENCHMARK(BM_SourceInterpreterLoop)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

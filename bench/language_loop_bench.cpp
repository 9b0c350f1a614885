// The source interpreter on a loop of 1,000,000 iterations with arithmetic, a string
// concatenation and a procedure call, against the same loop in python3 in the same run (the
// python side times its own loop, so its start-up is not counted). The target is at most twice
// python3's time; the ratio is printed as the counter "ratio_to_python3" of the interpreter.
// On a shared machine the wall-clock ratio swings with the load, so the CPU time of each side
// is measured too and the ratio of the smallest CPU times is printed as "cpu_ratio_to_python3".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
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
cpu = time.process_time()
run()
print(time.perf_counter() - start, time.process_time() - cpu)
')";

// Smallest CPU time seen on each side; 0 until measured.
double python_cpu_min = 0;
double interpreter_cpu_min = 0;

void keep_smallest(double& smallest, double seconds) {
  if (seconds > 0) smallest = smallest > 0 ? std::min(smallest, seconds) : seconds;
}

double python_seconds() {
  FILE* pipe = popen(kPython, "r");
  if (!pipe) return 0;
  char buffer[96] = {};
  const bool read = std::fgets(buffer, sizeof buffer, pipe) != nullptr;
  pclose(pipe);
  if (!read) return 0;
  char* rest = nullptr;
  const double wall = std::strtod(buffer, &rest);
  keep_smallest(python_cpu_min, std::strtod(rest, nullptr));
  return wall;
}

double interpreter_seconds() {
  const module::SourceModuleProgram program(kModule);
  const std::clock_t cpu = std::clock();
  const auto start = std::chrono::steady_clock::now();
  const module::ExecutionOutcome outcome = program.run("Прогон");
  const auto end = std::chrono::steady_clock::now();
  const std::clock_t cpu_end = std::clock();
  if (outcome.code != "ok") return 0;
  keep_smallest(interpreter_cpu_min, static_cast<double>(cpu_end - cpu) / CLOCKS_PER_SEC);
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
  if (python_cpu_min > 0 && interpreter_cpu_min > 0) {
    state.counters["cpu_ratio_to_python3"] = interpreter_cpu_min / python_cpu_min;
  }
}
BENCHMARK(BM_SourceInterpreterLoop)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

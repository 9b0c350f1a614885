// Value tables from module code against python3: a table of 100,000 rows by 5 columns is filled
// row by row, a copy is grouped by one column with exact decimal sums of two columns, and the
// table is sorted by two columns (one descending). The module runs on the source engine in a
// module context; python3 does the same with lists of tuples and `decimal` sums. Each side times
// only its own work and both must give the same check value (group count, the two sums, the
// first code after the sort). The counters "ratio_to_python3" and "cpu_ratio_to_python3" are the
// medians of five runs of the engine over python3's; "fill_ms", "group_ms" and "sort_ms" split
// the engine's run (read from the module's own clock marks).
//
// The IR machine does not run calls of object members whose value is used yet, so it has no
// counter here.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "language/source/source_module_program.h"
#include "runtime/module/module_context.h"

namespace pelmora77 {
namespace {

constexpr int kRuns = 5;
constexpr const char* kExpected = "100 1250012500 300000 100000";

constexpr const char* kModule = R"(Функция Прогон()
	Перем Итоги;
	Т = СоздатьОбъект("ТаблицаЗначений");
	Т.НоваяКолонка("Код", "Число");
	Т.НоваяКолонка("Группа", "Строка");
	Т.НоваяКолонка("Сумма", "Число");
	Т.НоваяКолонка("Количество", "Число");
	Т.НоваяКолонка("Имя", "Строка");
	Для Н = 1 По 100000 Цикл
		Т.НоваяСтрока();
		Т.Код = Н;
		Т.Группа = "г" + (Н % 100);
		Т.Сумма = Н / 4;
		Т.Количество = Н % 7;
		Т.Имя = "имя" + (Н % 1000);
	КонецЦикла;
	Сообщить("fill");
	Т.Выгрузить(Итоги);
	Итоги.Свернуть("Группа", "Сумма,Количество");
	Сообщить("group");
	Т.Сортировать("Группа,Сумма-");
	Сообщить("sort");
	Т.ТекущаяСтрока(1);
	Возврат "" + Итоги.КоличествоСтрок() + " " + Итоги.Итог("Сумма") + " " +
		Итоги.Итог("Количество") + " " + Т.Код;
КонецФункции
)";

constexpr const char* kPython = R"(from decimal import Decimal
def run():
    rows = []
    for n in range(1, 100001):
        rows.append((n, "г" + str(n % 100), Decimal(n) / 4, n % 7, "имя" + str(n % 1000)))
    copy = list(rows)
    groups = {}
    order = []
    for r in copy:
        g = groups.get(r[1])
        if g is None:
            groups[r[1]] = [r[0], r[1], r[2], r[3], r[4]]
            order.append(r[1])
        else:
            g[2] += r[2]
            g[3] += r[3]
    grouped = [groups[k] for k in order]
    rows.sort(key=lambda r: (r[1].encode("utf-8"), -r[2]))
    total = sum(g[2] for g in grouped)
    quantity = sum(g[3] for g in grouped)
    return "%d %s %d %d" % (len(grouped), format(total.normalize(), "f"), quantity, rows[0][0])
)";

struct Timing {
  double wall = 0;
  double cpu = 0;
  double fill = 0;
  double group = 0;
  double sort = 0;
};

[[noreturn]] void mismatch(const std::string& side, const std::string& got) {
  std::fprintf(stderr, "value table bench: %s gave %s, expected %s\n", side.c_str(), got.c_str(),
               kExpected);
  std::exit(1);
}

Timing python_run() {
  const std::string command = std::string("python3 - <<'PELMORA_PY_END'\nimport time\n") + kPython +
                              "start = time.perf_counter()\ncpu = time.process_time()\n"
                              "result = run()\n"
                              "print(time.perf_counter() - start, time.process_time() - cpu)\n"
                              "print(result)\nPELMORA_PY_END\n";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) mismatch("python3", "nothing (it did not start)");
  char times[128] = {};
  char value[128] = {};
  const bool read = std::fgets(times, sizeof times, pipe) && std::fgets(value, sizeof value, pipe);
  pclose(pipe);
  if (!read) mismatch("python3", "no output");
  std::string result(value);
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
  if (result != kExpected) mismatch("python3", result);
  Timing timing;
  char* rest = nullptr;
  timing.wall = std::strtod(times, &rest);
  timing.cpu = std::strtod(rest, nullptr);
  return timing;
}

Timing engine_run() {
  using clock = std::chrono::steady_clock;
  std::vector<clock::time_point> marks;
  module::ModuleContextSetup setup;
  setup.scope_key = "bench";
  setup.services.message_window = [&marks](const module::MessageWindowRequest&) {
    marks.push_back(clock::now());
    return module::MessageWindowResult{};
  };
  module::ModuleContext context(std::move(setup));
  const module::SourceModuleProgram program(kModule);
  const std::vector<module::RuntimeValue> none;
  const std::clock_t cpu = std::clock();
  const auto start = clock::now();
  const module::ExecutionOutcome outcome =
      program.run_procedure_without_writeback("Прогон", none, &context);
  const auto end = clock::now();
  const std::clock_t cpu_end = std::clock();
  if (outcome.code != "ok") mismatch("the source engine", "the failure " + outcome.code);
  const std::string result(outcome.value.text());
  if (result != kExpected) mismatch("the source engine", result);
  if (marks.size() != 3) mismatch("the source engine", "no clock marks");
  auto seconds = [](clock::time_point a, clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
  };
  return {seconds(start, end), static_cast<double>(cpu_end - cpu) / CLOCKS_PER_SEC,
          seconds(start, marks[0]), seconds(marks[0], marks[1]), seconds(marks[1], marks[2])};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_ValueTableFillGroupSort(benchmark::State& state) {
  std::vector<double> engine_wall, engine_cpu, python_wall, python_cpu, fill, group, sort;
  for (auto _ : state) {
    const Timing python = python_run();
    const Timing engine = engine_run();
    python_wall.push_back(python.wall);
    python_cpu.push_back(python.cpu);
    engine_wall.push_back(engine.wall);
    engine_cpu.push_back(engine.cpu);
    fill.push_back(engine.fill);
    group.push_back(engine.group);
    sort.push_back(engine.sort);
    state.SetIterationTime(engine.wall);
  }
  state.counters["python3_ms"] = median(python_wall) * 1000;
  state.counters["ratio_to_python3"] = median(engine_wall) / median(python_wall);
  state.counters["cpu_ratio_to_python3"] = median(engine_cpu) / median(python_cpu);
  state.counters["fill_ms"] = median(fill) * 1000;
  state.counters["group_ms"] = median(group) * 1000;
  state.counters["sort_ms"] = median(sort) * 1000;
}
BENCHMARK(BM_ValueTableFillGroupSort)
    ->UseManualTime()
    ->Iterations(kRuns)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmora77

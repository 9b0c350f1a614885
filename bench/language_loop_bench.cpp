// The source engine against python3 on a table of loop cases, each {module text, python3 text,
// expected value}: the module's function Прогон and python's run() compute the same value, and
// each side times only its own loop (python's start-up is not counted). Each case runs five
// times on each side; the counter "ratio_to_python3" is the median engine time over the median
// python3 time, and "cpu_ratio_to_python3" the same for CPU time (steadier on a loaded machine).
// A result that differs from the expected value, on either side, fails the whole run.
//
// With PELMORA_LOOP_ONLY_SOURCE set (to anything non-empty) only the source engine runs, without
// python3 and the IR machine and without the ratios: the form for profiling the engine.
//
// The cases "format_mask" and "string_functions" call the built-in function library (Формат,
// Найти, Сред, СтрЗаменить, ...) through a global context, as module contexts hold it.
//
// The cases "member_call" and "global_module_call" run in a module context of a session whose
// global module exports Сложить (interpreted for the source engine, compiled for the IR machine):
// a member call of a value list and a call of the global module in the loop of "local_call".
// Their counters "ir_to_local_call" and "source_to_local_call" are the engine's time per loop
// step over the same engine's time per step of "local_call", measured in the same run.
//
// The IR machine runs the same table: "ir_ratio_to_python3" and "ir_cpu_ratio_to_python3" are its
// medians over python3's, "ir_to_source" its median over the source engine's, and
// "ir_compile_ms" and "ir_bind_ms" the medians of compiling the module text with our compiler and
// of decoding and binding the image, timed apart from the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "language/ir/module_compiler.h"
#include "language/ir/module_program.h"
#include "language/source/source_module_program.h"
#include "runtime/functions/function_table.h"
#include "runtime/module/global_module.h"
#include "runtime/module/module_context.h"
#include "runtime/module/thread_markers.h"
#include "runtime/registry/global_context.h"
#include "runtime/system/runtime_session_state.h"
#include "tests/support/test_runtime_context.h"

namespace {

using namespace pelmora77;

struct LoopCase {
  const char* name;
  const char* module;  // defines Функция Прогон()
  const char* python;  // defines run()
  const char* expected;
  bool library = false;  // runs against the built-in function library instead of the test context
  bool module_context = false;  // runs in a module context of a session with a global module
  double local_call_share = 0;  // when not 0: its loop count over local_call's, for the ratio
};

constexpr const char* kGlobalModule =
    "Функция Сложить(А, Б) Экспорт\n"
    "\tВозврат А + Б;\n"
    "КонецФункции\n";

const LoopCase kCases[] = {
    {"loop",
     R"(Функция Добавить(А, Б)
	Возврат А + Б;
КонецФункции
Функция Прогон()
	Сумма = 0;
	Текст = "";
	Для Н = 1 По 1000000 Цикл
		Сумма = Сумма + Н * 2 - 1;
		Текст = "шаг " + Н;
		Сумма = Добавить(Сумма, 1);
	КонецЦикла;
	Возврат Сумма;
КонецФункции
)",
     R"(def add(a, b):
    return a + b
def run():
    s = 0
    t = ""
    for n in range(1, 1000001):
        s = s + n * 2 - 1
        t = "шаг " + str(n)
        s = add(s, 1)
    return s
)",
     "1000001000000"},
    {"integer_sum",
     R"(Функция Прогон()
	С = 0;
	Для Н = 1 По 2000000 Цикл
		С = С + Н;
	КонецЦикла;
	Возврат С;
КонецФункции
)",
     R"(def run():
    s = 0
    for n in range(1, 2000001):
        s = s + n
    return s
)",
     "2000001000000"},
    {"decimal_sum",
     R"(Функция Прогон()
	С = 0;
	Для Н = 1 По 500000 Цикл
		С = С + 0.01;
	КонецЦикла;
	Возврат С;
КонецФункции
)",
     R"(from decimal import Decimal
def run():
    s = Decimal(0)
    step = Decimal("0.01")
    for n in range(1, 500001):
        s = s + step
    return format(s.normalize(), "f")
)",
     "5000"},
    {"string_building",
     R"(Функция Прогон()
	Длина = 0;
	Для Н = 1 По 300000 Цикл
		Стр = "ключ " + Н + ":" + (Н % 7);
		Длина = Длина + СтрДлина(Стр);
	КонецЦикла;
	Возврат Длина;
КонецФункции
)",
     R"(def run():
    total = 0
    for n in range(1, 300001):
        s = "ключ " + str(n) + ":" + str(n % 7)
        total += len(s)
    return total
)",
     "3788895"},
    {"local_call",
     R"(Функция Добавить(А, Б)
	Возврат А + Б;
КонецФункции
Функция Прогон()
	С = 0;
	Для Н = 1 По 1000000 Цикл
		С = Добавить(С, Н);
	КонецЦикла;
	Возврат С;
КонецФункции
)",
     R"(def add(a, b):
    return a + b
def run():
    s = 0
    for n in range(1, 1000001):
        s = add(s, n)
    return s
)",
     "500000500000"},
    {"while_and_or",
     R"(Функция Прогон()
	Н = 0;
	С = 0;
	Пока Н < 1000000 И (С >= 0 ИЛИ Н = -1) Цикл
		Н = Н + 1;
		Если Н % 3 = 0 ИЛИ Н % 5 = 0 Тогда
			С = С + Н;
		КонецЕсли;
	КонецЦикла;
	Возврат С;
КонецФункции
)",
     R"(def run():
    n = 0
    c = 0
    while n < 1000000 and (c >= 0 or n == -1):
        n = n + 1
        if n % 3 == 0 or n % 5 == 0:
            c = c + n
    return c
)",
     "233334166668"},
    {"array_fill_scan",
     R"(Функция Прогон()
	Перем М[1000];
	С = 0;
	Для П = 1 По 200 Цикл
		Для И = 0 По 1000 Цикл
			М[И] = И * П;
		КонецЦикла;
		Для И = 0 По 1000 Цикл
			С = С + М[И];
		КонецЦикла;
	КонецЦикла;
	Возврат С;
КонецФункции
)",
     R"(def run():
    m = [0] * 1001
    s = 0
    for p in range(1, 201):
        for i in range(0, 1001):
            m[i] = i * p
        for i in range(0, 1001):
            s = s + m[i]
    return s
)",
     "10060050000"},
    {"try_every_tenth",
     R"(Функция Прогон()
	Прошло = 0;
	Поймано = 0;
	Для Н = 1 По 200000 Цикл
		Попытка
			Х = 1 / (Н % 10);
			Прошло = Прошло + 1;
		Исключение
			Поймано = Поймано + 1;
		КонецПопытки;
	КонецЦикла;
	Возврат Прошло * 1000000 + Поймано;
КонецФункции
)",
     R"(def run():
    passed = 0
    caught = 0
    for n in range(1, 200001):
        try:
            x = 1 / (n % 10)
            passed = passed + 1
        except ZeroDivisionError:
            caught = caught + 1
    return passed * 1000000 + caught
)",
     "180000020000"},
    {"format_mask",
     R"(Функция Прогон()
	Длина = 0;
	Для Н = 1 По 200000 Цикл
		Т = Формат(Н / 100, "Ч15.2, ");
		Длина = Длина + СтрДлина(СокрЛ(Т));
	КонецЦикла;
	Возврат Длина;
КонецФункции
)",
     R"(def run():
    total = 0
    for n in range(1, 200001):
        t = (format(n // 100, ",").replace(",", " ") + "," + format(n % 100, "02d")).rjust(15)
        total += len(t.lstrip())
    return total
)",
     "1389004", true},
    {"string_functions",
     R"(Функция Прогон()
	С = 0;
	Для Н = 1 По 200000 Цикл
		Т = "Строка номер " + Н + " из списка";
		С = С + Найти(Т, "из") + СтрДлина(Сред(Т, 3, 5)) + СтрЧислоВхождений(Т, "о");
		Т = СтрЗаменить(Врег(Т), "СТРОКА", "ряд");
		С = С + СтрДлина(Лев(Т, 4));
	КонецЦикла;
	Возврат С;
КонецФункции
)",
     R"(def run():
    c = 0
    for n in range(1, 200001):
        t = "Строка номер " + str(n) + " из списка"
        c += (t.find("из") + 1) + len(t[2:7]) + t.count("о")
        t = t.upper().replace("СТРОКА", "ряд")
        c += len(t[:4])
    return c
)",
     "6288895", true},
    {"member_call",
     R"(Функция Прогон()
	Список = СоздатьОбъект("СписокЗначений");
	Список.ДобавитьЗначение(1);
	С = 0;
	Для Н = 1 По 200000 Цикл
		С = С + Список.РазмерСписка();
	КонецЦикла;
	Возврат С;
КонецФункции
)",
     R"(class ValueList:
    def __init__(self):
        self.items = []
    def add(self, value):
        self.items.append(value)
    def size(self):
        return len(self.items)
def run():
    values = ValueList()
    values.add(1)
    s = 0
    for n in range(1, 200001):
        s = s + values.size()
    return s
)",
     "200000", false, true, 0.2},
    {"global_module_call",
     R"(Функция Прогон()
	С = 0;
	Для Н = 1 По 200000 Цикл
		С = Сложить(С, Н);
	КонецЦикла;
	Возврат С;
КонецФункции
)",
     R"(def add(a, b):
    return a + b
def run():
    s = 0
    for n in range(1, 200001):
        s = add(s, n)
    return s
)",
     "20000100000", false, true, 0.2},
};

constexpr int kRuns = 5;

struct Timing {
  double wall = 0;
  double cpu = 0;
};

[[noreturn]] void mismatch(const LoopCase& c, const char* side, const std::string& got) {
  std::fprintf(stderr, "%s: %s gave %s, expected %s\n", c.name, side, got.c_str(), c.expected);
  std::exit(1);
}

Timing python_run(const LoopCase& c) {
  // The script goes through the shell's here-document, so no quoting of its text is needed.
  const std::string command = std::string("python3 - <<'PELMORA_PY_END'\nimport time\n") +
                              c.python +
                              "start = time.perf_counter()\ncpu = time.process_time()\n"
                              "result = run()\n"
                              "print(time.perf_counter() - start, time.process_time() - cpu)\n"
                              "print(result)\nPELMORA_PY_END\n";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) mismatch(c, "python3", "nothing (it did not start)");
  char times[128] = {};
  char value[128] = {};
  const bool read = std::fgets(times, sizeof times, pipe) && std::fgets(value, sizeof value, pipe);
  pclose(pipe);
  if (!read) mismatch(c, "python3", "no output");
  std::string result(value);
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
  if (result != c.expected) mismatch(c, "python3", result);
  Timing timing;
  char* rest = nullptr;
  timing.wall = std::strtod(times, &rest);
  timing.cpu = std::strtod(rest, nullptr);
  return timing;
}

// A session whose global module is started, and the module context of a form of it; the global
// module is compiled for the IR machine.
struct ModuleHost {
  explicit ModuleHost(bool compiled) {
    module::ModuleContextSetup global_setup;
    global_setup.scope_key = "global";
    global_setup.session_state = session;
    global = std::make_unique<module::ModuleContext>(std::move(global_setup));
    if (module::start_global_module(*global, session, kGlobalModule).code != "ok") std::exit(1);
    if (compiled) {
      std::string image;
      std::string error;
      auto program = std::make_shared<module_ir::ModuleProgram>();
      if (!module_ir::compile_module_text(kGlobalModule, image, error) ||
          !program->load(kGlobalModule, image, "", &error)) {
        std::fprintf(stderr, "global module: %s\n", error.c_str());
        std::exit(1);
      }
      session->global_program = std::move(program);
    }
    module::ModuleContextSetup setup;
    setup.scope_key = "form";
    setup.session_state = session;
    setup.variable_map = &variables;
    form = std::make_unique<module::ModuleContext>(std::move(setup));
  }
  std::shared_ptr<module::RuntimeSessionState> session =
      std::make_shared<module::RuntimeSessionState>();
  std::unique_ptr<module::ModuleContext> global;
  module::VariableMap variables;
  std::unique_ptr<module::ModuleContext> form;
};

Timing engine_run(const LoopCase& c) {
  const module::SourceModuleProgram program(c.module);
  test::TestRuntimeContext test_context;  // answers СтрДлина
  module::GlobalContext library;          // the built-in functions, as module contexts hold them
  module::FunctionServices services;
  services.session = std::make_shared<module::RuntimeSessionState>();
  module::register_core_functions(library, services);
  library.seal();
  module::IRuntimeContext* context =
      c.library ? static_cast<module::IRuntimeContext*>(&library) : &test_context;
  module::ThreadMarkerScope<int32_t> mode(module::module_executor_mode(),
                                          module::executor_mode::source);
  std::unique_ptr<ModuleHost> host;
  if (c.module_context) {
    host = std::make_unique<ModuleHost>(false);
    context = host->form.get();
  }
  const std::vector<module::RuntimeValue> none;
  const std::clock_t cpu = std::clock();
  const auto start = std::chrono::steady_clock::now();
  const module::ExecutionOutcome outcome =
      program.run_procedure_without_writeback("Прогон", none, context);
  const auto end = std::chrono::steady_clock::now();
  const std::clock_t cpu_end = std::clock();
  if (outcome.code != "ok") mismatch(c, "the source engine", "the failure " + outcome.code);
  const std::string result = test::TestRuntimeContext::display(outcome.value);
  if (result != c.expected) mismatch(c, "the source engine", result);
  return {std::chrono::duration<double>(end - start).count(),
          static_cast<double>(cpu_end - cpu) / CLOCKS_PER_SEC};
}

struct IrTiming {
  Timing run;
  double compile = 0;
  double bind = 0;
};

IrTiming ir_run(const LoopCase& c) {
  IrTiming timing;
  const std::string text(c.module);
  std::string image;
  std::string error;
  const auto compile_start = std::chrono::steady_clock::now();
  if (!module_ir::compile_module_text(text, image, error))
    mismatch(c, "our compiler", "the failure " + error);
  const auto bind_start = std::chrono::steady_clock::now();
  module_ir::ModuleProgram program;
  if (!program.load(text, image, "", &error)) mismatch(c, "the binder", "the failure " + error);
  const auto bind_end = std::chrono::steady_clock::now();
  timing.compile = std::chrono::duration<double>(bind_start - compile_start).count();
  timing.bind = std::chrono::duration<double>(bind_end - bind_start).count();
  test::TestRuntimeContext test_context;
  module::GlobalContext library;
  module::FunctionServices services;
  services.session = std::make_shared<module::RuntimeSessionState>();
  module::register_core_functions(library, services);
  library.seal();
  module::IRuntimeContext* context =
      c.library ? static_cast<module::IRuntimeContext*>(&library) : &test_context;
  std::unique_ptr<ModuleHost> host;
  if (c.module_context) {
    host = std::make_unique<ModuleHost>(true);
    context = host->form.get();
  }
  const std::vector<module::RuntimeValue> none;
  const std::clock_t cpu = std::clock();
  const auto start = std::chrono::steady_clock::now();
  const module::ExecutionOutcome outcome = program.run_procedure("Прогон", none, context);
  const auto end = std::chrono::steady_clock::now();
  const std::clock_t cpu_end = std::clock();
  if (outcome.code != "ok") mismatch(c, "the IR machine", "the failure " + outcome.code);
  const std::string result = test::TestRuntimeContext::display(outcome.value);
  if (result != c.expected) mismatch(c, "the IR machine", result);
  timing.run = {std::chrono::duration<double>(end - start).count(),
                static_cast<double>(cpu_end - cpu) / CLOCKS_PER_SEC};
  return timing;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void run_case(benchmark::State& state, const LoopCase* c) {
  std::vector<double> engine_wall;
  std::vector<double> engine_cpu;
  std::vector<double> python_wall;
  std::vector<double> python_cpu;
  std::vector<double> ir_wall;
  std::vector<double> ir_cpu;
  std::vector<double> ir_compile;
  std::vector<double> ir_bind;
  const char* only = std::getenv("PELMORA_LOOP_ONLY_SOURCE");
  if (only && *only) {
    for (auto _ : state) state.SetIterationTime(engine_run(*c).wall);
    return;
  }
  for (auto _ : state) {
    const Timing python = python_run(*c);
    const Timing engine = engine_run(*c);
    const IrTiming ir = ir_run(*c);
    ir_wall.push_back(ir.run.wall);
    ir_cpu.push_back(ir.run.cpu);
    ir_compile.push_back(ir.compile);
    ir_bind.push_back(ir.bind);
    python_wall.push_back(python.wall);
    python_cpu.push_back(python.cpu);
    engine_wall.push_back(engine.wall);
    engine_cpu.push_back(engine.cpu);
    state.SetIterationTime(engine.wall);
  }
  state.counters["python3_ms"] = median(python_wall) * 1000;
  state.counters["ratio_to_python3"] = median(engine_wall) / median(python_wall);
  state.counters["cpu_ratio_to_python3"] = median(engine_cpu) / median(python_cpu);
  state.counters["ir_ratio_to_python3"] = median(ir_wall) / median(python_wall);
  state.counters["ir_cpu_ratio_to_python3"] = median(ir_cpu) / median(python_cpu);
  state.counters["ir_to_source"] = median(ir_wall) / median(engine_wall);
  state.counters["ir_compile_ms"] = median(ir_compile) * 1000;
  state.counters["ir_bind_ms"] = median(ir_bind) * 1000;
  if (c->local_call_share > 0) {
    // The baseline runs beside the case, so that both see the same machine load.
    const LoopCase* local = nullptr;
    for (const LoopCase& other : kCases)
      if (std::string(other.name) == "local_call") local = &other;
    std::vector<double> local_engine;
    std::vector<double> local_ir;
    for (int i = 0; i < kRuns; ++i) {
      local_engine.push_back(engine_run(*local).wall);
      local_ir.push_back(ir_run(*local).run.wall);
    }
    state.counters["source_to_local_call"] =
        median(engine_wall) / c->local_call_share / median(local_engine);
    state.counters["ir_to_local_call"] = median(ir_wall) / c->local_call_share / median(local_ir);
  }
}

const bool kRegistered = [] {
  for (const LoopCase& c : kCases) {
    benchmark::RegisterBenchmark((std::string("SourceEngine/") + c.name).c_str(), run_case, &c)
        ->UseManualTime()
        ->Iterations(kRuns)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

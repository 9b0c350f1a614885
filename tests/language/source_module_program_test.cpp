// Module preparation and the seeded, written-back run of a module program.
#include "language/source/source_module_program.h"

#include <gtest/gtest.h>

#include "core/profiling/phase_span.h"
#include "core/profiling/runtime_thread_state.h"
#include "language/source/run_state.h"
#include "tests/support/test_runtime_context.h"

namespace pelmora77::module {
namespace {

TEST(Preparation, SameTextSharedAndBodyMakesAnotherModule) {
  const std::string text = "Процедура П()\nКонецПроцедуры\n";
  const SharedPreparedModule first = prepare_text_module(text);
  EXPECT_EQ(prepare_text_module(text), first);
  const SharedPreparedModule with_body = prepare_text_module(text, std::string_view("А = 1;"));
  EXPECT_NE(with_body, first);
  EXPECT_EQ(with_body->initialization_name, "__Pelmora77ModuleInitialize");
  EXPECT_EQ(first->source_digest.size(), 64u);
  for (int i = 0; i < 10; ++i) prepare_text_module(text + std::to_string(i));
  EXPECT_LE(prepared_module_cache_size(), kPreparedModuleCacheEntries);
}

TEST(Preparation, ModuleVariablesArraysAndProcedures) {
  const SharedPreparedModule module = prepare_text_module(
      "Перем А, Б[3] Экспорт, В;\nПерем М[2000];\nПерем Н[1024];\n"
      "Процедура П() Далее\nПроцедура Открытая(Х) Экспорт\nКонецПроцедуры\n"
      "Процедура __Pelmora77ModuleInitialize()\nКонецПроцедуры\n");
  const std::vector<std::string>& slots = module->module_variable_slots;
  ASSERT_GE(slots.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(slots.begin(), slots.begin() + 7),
            (std::vector<std::string>{"а", "б[0]", "б[1]", "б[2]", "б[3]", "в", "м"}));
  EXPECT_EQ(slots.size(), 7u + 1025u);
  ASSERT_EQ(module->arrays.size(), 2u);
  EXPECT_EQ(module->arrays[0].name, "б");
  EXPECT_EQ(module->arrays[0].count, 4);
  EXPECT_TRUE(module->procedures.count("п"));
  EXPECT_FALSE(module->entry_points.count("п"));
  EXPECT_TRUE(module->exports.count("открытая"));
  const SharedPreparedModule with_body = prepare_text_module(
      "Процедура __Pelmora77ModuleInitialize()\nКонецПроцедуры\n", std::string_view("А = 1;"));
  EXPECT_EQ(with_body->initialization_name, "__Pelmora77ModuleInitialize_");
}

TEST(Preparation, FootprintsFollowCallsAndLabels) {
  const SharedPreparedModule module = prepare_text_module(
      "Перем А, Б, М[1];\nПроцедура Верх()\nНиз();\nКонецПроцедуры\n"
      "Процедура Низ()\nА = 1;\nМ[0] = 2;\nКонецПроцедуры\nПроцедура Другая()\nБ = 1;\n~Метка:\n"
      "Для И = 1 По 2 Цикл\nЕсли 1 Тогда\n~Внутри:\nКонецЕсли;\nКонецЦикла;\nКонецПроцедуры\n");
  EXPECT_EQ(module->footprint_index.at("верх")->slots,
            (std::vector<std::string>{"а", "м[0]", "м[1]"}));
  EXPECT_EQ(module->footprint_index.at("другая")->slots, (std::vector<std::string>{"б"}));
  const MethodMetadata* other = module->metadata_for(module->procedures.at("другая"));
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(other->local_names.count("б"));
  const LabelPlace inside = other->labels.at("внутри");
  EXPECT_EQ(inside.if_depth, 1);
  EXPECT_EQ(inside.loop_depth, 1);
  EXPECT_EQ(inside.try_depth, 0);
}

TEST(Preparation, MetadataBudgetChargesAndGivesBack) {
  const struct {
    uint32_t limit;
    uint32_t used;
    uint32_t charge;
    bool fits;
  } cases[] = {
      {10, 0, 10, true},   // exactly the limit
      {10, 0, 11, false},  // more than the limit
      {10, 4, 6, true},    // exactly what is left
      {10, 4, 7, false},
      {10, 11, 0, false},  // already past the limit (a wrapped subtraction must not pass it)
      {0xFFFFFFFFu, 0xFFFFFFF0u, 0xFFu, false},
  };
  for (const auto& c : cases) {
    MethodMetadataBudget budget{c.limit, c.used, false};
    EXPECT_EQ(budget.charge(c.charge), c.fits) << c.limit << " " << c.used << " " << c.charge;
    EXPECT_EQ(budget.exhausted, !c.fits);
    EXPECT_EQ(budget.used, c.fits ? c.used + c.charge : c.used);
  }
  MethodMetadataBudget budget{100, 30, false};
  budget.give_back(20);
  EXPECT_EQ(budget.used, 10u);
  budget.give_back(20);
  EXPECT_EQ(budget.used, 0u);
}

// Both scans of one method charge one budget: names and labels that fit each on their own but
// not together leave the method without metadata.
TEST(Preparation, LocalsAndLabelsShareTheMethodsBudget) {
  const std::vector<std::string> statements = {"Процедура П()", "Имя = 1;",
                                               "~Метка:", "КонецПроцедуры"};
  const uint32_t locals_alone = static_cast<uint32_t>(std::string("имя").capacity() + 1);
  const uint32_t labels_alone = static_cast<uint32_t>(std::string("метка").capacity() + 1);
  for (const uint32_t limit : {locals_alone + labels_alone, locals_alone + labels_alone - 1}) {
    MethodMetadata record;
    collect_method_locals(statements, 0, false, record, limit);
    ASSERT_FALSE(record.unusable);
    collect_method_labels(statements, 0, false, record, limit);
    const bool fits = limit == locals_alone + labels_alone;
    EXPECT_EQ(record.unusable, !fits) << limit;
    ASSERT_TRUE(record.budget);
    EXPECT_EQ(record.budget->exhausted, !fits);
    EXPECT_EQ(record.budget->used, fits ? limit : locals_alone);
  }
}

TEST(ProgramState, ModuleVariablesAreSeededAndWrittenBack) {
  test::TestRuntimeContext context;
  context.variables["счет"] = RuntimeValue::from_integer(40);
  const SourceModuleProgram program(
      "Перем Счет;\nПроцедура Добавить()\nСчет = Счет + 2;\nКонецПроцедуры\n");
  const ExecutionOutcome outcome = program.run("ДОБАВИТЬ", nullptr, nullptr, &context);
  EXPECT_EQ(outcome.code, "ok");
  EXPECT_EQ(context.variables["счет"].integer(), 42);
  // Without a context the module variables start empty and nothing is written anywhere.
  EXPECT_EQ(program.run("Добавить").code.rfind("numeric-addition-type-mismatch", 0),
            std::string::npos);
}

TEST(ProgramState, RefusedWriteBackFailsTheCall) {
  test::TestRuntimeContext context;
  context.variables["счет"] = RuntimeValue::from_integer(1);
  context.refused_writes.insert("счет");
  const SourceModuleProgram program(
      "Перем Счет;\nПроцедура Добавить()\nСчет = 2;\nКонецПроцедуры\n");
  EXPECT_EQ(program.run("Добавить", nullptr, nullptr, &context).code, "variable-read-only");
}

TEST(ProgramState, RefusedWriteBackLeavesByReferenceArgumentsAlone) {
  test::TestRuntimeContext context;
  context.variables["счет"] = RuntimeValue::from_integer(1);
  context.refused_writes.insert("счет");
  const SourceModuleProgram program(
      "Перем Счет;\nПроцедура Добавить(А)\nА = 5;\nСчет = 2;\nКонецПроцедуры\n");
  std::vector<RuntimeValue> arguments = {RuntimeValue::from_integer(1)};
  EXPECT_EQ(program.run_procedure("Добавить", arguments, &context).code, "variable-read-only");
  EXPECT_EQ(arguments[0].integer(), 1);
  const std::vector<RuntimeValue> given = {RuntimeValue::from_integer(1)};
  std::vector<RuntimeValue> results = {RuntimeValue::from_integer(99)};
  EXPECT_NE(program.run("Добавить", &given, &results, &context).code, "ok");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].integer(), 99);
}

TEST(ProgramState, ScopedWriteBackAndFailedRuns) {
  test::TestRuntimeContext context;
  context.scoped = true;
  context.variables["счет"] = RuntimeValue::from_integer(1);
  const SourceModuleProgram program(
      "Перем Счет;\nПроцедура Добавить()\nСчет = 5;\nКонецПроцедуры\nПроцедура Сломать()\nСчет = 1 "
      "/ 0;\nКонецПроцедуры\n");
  EXPECT_EQ(program.run("Добавить", nullptr, nullptr, &context).code, "ok");
  EXPECT_EQ(context.assign_calls, 1);
  EXPECT_EQ(context.variables["счет"].integer(), 5);
  EXPECT_NE(program.run("Сломать", nullptr, nullptr, &context).code, "ok");
  EXPECT_EQ(context.assign_calls, 1);
  EXPECT_EQ(context.scope_results, (std::vector<bool>{true, false}));
}

TEST(ProgramState, ByReferenceArgumentsOnlyAfterSuccess) {
  const SourceModuleProgram program(
      "Процедура Поставить(А, Знач Б)\nА = 7;\nБ = 8;\nКонецПроцедуры\nПроцедура Сломать(А)\nА = "
      "1;\nА = 1 / 0;\nКонецПроцедуры\n");
  const std::vector<RuntimeValue> arguments = {RuntimeValue::from_integer(1),
                                               RuntimeValue::from_integer(2)};
  std::vector<RuntimeValue> results;
  EXPECT_EQ(program.run("Поставить", &arguments, &results).code, "ok");
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].integer(), 7);
  EXPECT_EQ(results[1].integer(), 2);
  const std::vector<RuntimeValue> one = {RuntimeValue::from_integer(1)};
  std::vector<RuntimeValue> untouched = {RuntimeValue::from_integer(99)};
  EXPECT_NE(program.run("Сломать", &one, &untouched).code, "ok");
  EXPECT_EQ(untouched[0].integer(), 99);
}

TEST(ProgramState, UnloadedProgramAndCompanionText) {
  const SourceModuleProgram empty;
  EXPECT_EQ(empty.run("П").code, "source-module-program-unloaded");
  SourceModuleProgram program;
  program.load("Перем Х;\n", "Х = 1;\nСообщить(Х);");
  EXPECT_TRUE(program.has_companion_text());
  test::TestRuntimeContext context;
  EXPECT_EQ(program.run("__Pelmora77ModuleInitialize", nullptr, nullptr, &context).code, "ok");
  EXPECT_EQ(context.output, (std::vector<std::string>{"1"}));
}

// Answers Глубина() with the number of active entries and the nesting level of the thread.
class DepthContext : public test::TestRuntimeContext {
 public:
  void call(RuntimeResponse& response, const RuntimeRequest& request) override {
    if (request.name != "Глубина") return TestRuntimeContext::call(response, request);
    const InterpreterRunState& state = interpreter_run_state();
    response.handled = response.ok = true;
    response.code = "ok";
    response.value = RuntimeValue::from_integer(
        static_cast<int64_t>(state.active_entries.size() * 10 + state.nesting));
  }
};

TEST(RunState, EntriesAndNestingLastAsLongAsTheRun) {
  DepthContext context;
  const SourceModuleProgram program(
      "Процедура Внешняя()\nСообщить(Глубина());\nВнутренняя();\nКонецПроцедуры\n"
      "Процедура Внутренняя()\nСообщить(Глубина());\nКонецПроцедуры\n");
  EXPECT_EQ(program.run("Внешняя", nullptr, nullptr, &context).code, "ok");
  EXPECT_EQ(context.output, (std::vector<std::string>{"11", "21"}));
  EXPECT_EQ(interpreter_run_state().nesting, 0u);
  EXPECT_TRUE(interpreter_run_state().active_entries.empty());
  // An entry is removed only by its own scope while on top.
  push_active_entry({&program, 1});
  pop_active_entry({&program, 2});
  EXPECT_EQ(interpreter_run_state().active_entries.size(), 1u);
  EXPECT_TRUE(enter_execution_scope());
  EXPECT_FALSE(enter_execution_scope());
  leave_execution_scope();
  EXPECT_EQ(interpreter_run_state().active_entries.size(), 1u);
  leave_execution_scope();
  EXPECT_TRUE(interpreter_run_state().active_entries.empty());
}

TEST(RunState, BodySpansNamePerProcedureOnlyWhenAsked) {
  const SourceModuleProgram program(
      "Процедура Внешняя()\nВнутренняя();\nКонецПроцедуры\n"
      "Процедура Внутренняя()\nА = 1;\nКонецПроцедуры\n");
  test::TestRuntimeContext context;
  for (const bool per_procedure : {false, true}) {
    profiling::PhaseProfile profile;
    profiling::thread_runtime_state().phase_profile = &profile;
    interpreter_run_state().per_procedure_spans = per_procedure;
    EXPECT_EQ(program.run("Внешняя", nullptr, nullptr, &context).code, "ok");
    interpreter_run_state().per_procedure_spans = false;
    profiling::thread_runtime_state().phase_profile = nullptr;
    const auto calls = [&profile](const char* name) {
      const auto it = profile.totals.find(name);
      return it == profile.totals.end() ? 0 : it->second.calls;
    };
    EXPECT_EQ(calls("procedure.frame"), 2) << per_procedure;
    EXPECT_EQ(calls("procedure.body"), per_procedure ? 0 : 2);
    EXPECT_EQ(calls("procedure.body:Внешняя"), per_procedure ? 1 : 0);
    EXPECT_EQ(calls("procedure.body:Внутренняя"), per_procedure ? 1 : 0);
  }
}

TEST(EntryPoints, RunProcedureWritesArgumentsBackOnlyOnSuccess) {
  const SourceModuleProgram program(
      "Процедура Поставить(А, Знач Б)\nА = 7;\nБ = 8;\nКонецПроцедуры\n"
      "Процедура Сломать(А)\nА = 1;\nА = 1 / 0;\nКонецПроцедуры\n");
  std::vector<RuntimeValue> arguments = {RuntimeValue::from_integer(1),
                                         RuntimeValue::from_integer(2)};
  EXPECT_EQ(program.run_procedure("поставить", arguments, nullptr).code, "ok");
  ASSERT_EQ(arguments.size(), 2u);
  EXPECT_EQ(arguments[0].integer(), 7);
  EXPECT_EQ(arguments[1].integer(), 2);
  std::vector<RuntimeValue> failing = {RuntimeValue::from_integer(99)};
  EXPECT_NE(program.run_procedure("Сломать", failing, nullptr).code, "ok");
  EXPECT_EQ(failing[0].integer(), 99);
  std::vector<RuntimeValue> kept = {RuntimeValue::from_integer(3), RuntimeValue::from_integer(4)};
  EXPECT_EQ(program.run_procedure_without_writeback("Поставить", kept, nullptr).code, "ok");
  EXPECT_EQ(kept[0].integer(), 3);
  std::vector<RuntimeValue> through_text = {RuntimeValue::from_integer(1),
                                            RuntimeValue::from_integer(2)};
  EXPECT_EQ(run_source_text_procedure_with_writeback(program.source_text(), "Поставить",
                                                     through_text, nullptr)
                .code,
            "ok");
  EXPECT_EQ(through_text[0].integer(), 7);
  const SourceModuleProgram unloaded;
  std::vector<RuntimeValue> none;
  EXPECT_EQ(unloaded.run_procedure("П", none, nullptr).code, "source-module-program-unloaded");
  EXPECT_TRUE(unloaded.source_text().empty());
}

TEST(EntryPoints, InitializationRunsTheCompanionText) {
  SourceModuleProgram program;
  program.load("Перем Х;\n", "Сообщить(3 * 2);\nХ = 2;");
  test::TestRuntimeContext context;
  context.variables["х"] = RuntimeValue::from_integer(0);
  EXPECT_EQ(program.run_initialization(&context).code, "ok");
  EXPECT_EQ(context.output, (std::vector<std::string>{"6"}));
  EXPECT_EQ(context.variables["х"].integer(), 2);
  const SourceModuleProgram without("Процедура П()\nКонецПроцедуры\n");
  const ExecutionOutcome outcome = without.run_initialization(&context);
  EXPECT_EQ(outcome.code, "source-module-initializer-unavailable");
  EXPECT_EQ(outcome.executed, 0);
  EXPECT_EQ(SourceModuleProgram().run_initialization(&context).code,
            "source-module-initializer-unavailable");
}

TEST(EntryPoints, LocalSymbolsAndFunctions) {
  const SourceModuleProgram program(
      "Функция Сумма(А, Б) Далее\nПроцедура Открытая() Экспорт\nКонецПроцедуры\n"
      "Функция Сумма(А, Б)\nВозврат А + Б;\nКонецФункции\nПроцедура Позже() Далее\n"
      "Функция Ф Экспорт\nКонецФункции\n");
  struct Case {
    const char* name;
    bool exported;
    bool entry;
    bool function;
  };
  const Case cases[] = {
      {"ОТКРЫТАЯ", true, true, false}, {"сумма", false, true, true}, {"Позже", false, false, false},
      {"ф", false, true, true},        {"Нет", false, false, false}, {"", false, false, false},
      {"\xff", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(has_local_symbol(program, c.name, local_symbol_table::exports), c.exported) << c.name;
    EXPECT_EQ(has_local_symbol(program, c.name, local_symbol_table::entry_points), c.entry)
        << c.name;
    EXPECT_EQ(program.is_function(c.name), c.function) << c.name;
  }
  EXPECT_FALSE(has_local_symbol(program, "Открытая", 2));
  EXPECT_FALSE(has_local_symbol(SourceModuleProgram(), "Открытая", 0));
  EXPECT_FALSE(SourceModuleProgram().is_function("Сумма"));
}

}  // namespace
}  // namespace pelmora77::module

// The IR machine against the source engine and its own limits: every corpus module runs on both
// engines with the same code, value and messages; the statement limit, the call depth, undo
// checkpoints and the variable snapshot of a run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "language/ir/module_compiler.h"
#include "language/ir/module_machine.h"
#include "language/ir/module_program.h"
#include "language/source/source_module_program.h"
#include "tests/support/test_helpers.h"
#include "tests/support/test_runtime_context.h"

namespace pelmora77::module_ir {
namespace {

namespace fs = std::filesystem;
using module::ExecutionOutcome;
using module::RuntimeValue;

std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream buffer;
  buffer << file.rdbuf();
  return buffer.str();
}

// A program compiled by our compiler and bound, without the cache.
std::shared_ptr<ModuleProgram> compiled_program(const std::string& text) {
  std::string image;
  std::string error;
  if (!compile_module_text(text, image, error)) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  auto program = std::make_shared<ModuleProgram>();
  if (!program->load(text, image, "", &error)) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  return program;
}

struct EngineRun {
  std::string code;
  std::string value;
  std::vector<std::string> output;
};

EngineRun run_source(const std::string& text, const std::string& procedure,
                     std::vector<RuntimeValue> arguments = {}) {
  pelmora77::test::TestRuntimeContext context;
  const module::SourceModuleProgram program(text);
  const ExecutionOutcome outcome = program.run(procedure, &arguments, nullptr, &context);
  return {outcome.code, pelmora77::test::TestRuntimeContext::display(outcome.value),
          context.output};
}

EngineRun run_machine(ModuleProgram& program, const std::string& procedure,
                      std::vector<RuntimeValue> arguments = {}) {
  pelmora77::test::TestRuntimeContext context;
  const ExecutionOutcome outcome = program.run_procedure(procedure, arguments, &context);
  return {outcome.code, pelmora77::test::TestRuntimeContext::display(outcome.value),
          context.output};
}

TEST(ModuleMachine, EveryCorpusModuleGivesTheSourceEnginesResults) {
  const fs::path folder = pelmora77::test::source_folder() / "language" / "corpus";
  size_t modules = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".txt") continue;
    ++modules;
    const std::string name = entry.path().filename().string();
    const std::string text = read_text(entry.path());
    const std::shared_ptr<ModuleProgram> program = compiled_program(text);
    ASSERT_NE(program, nullptr) << name;
    const EngineRun expected = run_source(text, "Выполнить");
    const EngineRun actual = run_machine(*program, "Выполнить");
    EXPECT_EQ(actual.code, expected.code) << name;
    EXPECT_EQ(actual.value, expected.value) << name;
    EXPECT_EQ(actual.output, expected.output) << name;
  }
  EXPECT_GE(modules, 30u);
}

// Cases beside the corpus where the two engines could part: what a handler sees, failures that
// a try block catches or not, calls by name that fail, by-reference arguments and defaults.
TEST(ModuleMachine, SmallModulesGiveTheSourceEnginesResults) {
  const char* const kModules[] = {
      // Text that does not parse fails when it runs, and a try block catches it.
      "Процедура Выполнить()\n\tПопытка\n\t\tА = 1 + ;\n\tИсключение\n"
      "\t\tСообщить(ОписаниеОшибки());\n\tКонецПопытки;\nКонецПроцедуры\n",
      // The inner handler's error while it runs, the outer one's after it.
      "Процедура Выполнить()\n\tПопытка\n\t\tА = 1 / 0;\n\tИсключение\n\t\tПопытка\n"
      "\t\t\tБ = СоздатьОбъект(5);\n\t\tИсключение\n\t\t\tСообщить(ОписаниеОшибки());\n"
      "\t\tКонецПопытки;\n\t\tСообщить(ОписаниеОшибки());\n\tКонецПопытки;\n"
      "\tСообщить(\"[\" + ОписаниеОшибки() + \"]\");\nКонецПроцедуры\n",
      // A failure in a called procedure carries that procedure's expression text.
      "Функция Ф(Х)\n\tВозврат Х / 0;\nКонецФункции\nПроцедура Выполнить()\n"
      "\tПопытка\n\t\tСообщить(Ф(2));\n\tИсключение\n\t\tСообщить(ОписаниеОшибки());\n"
      "\tКонецПопытки;\n\tСообщить(Ф(3));\nКонецПроцедуры\n",
      // Defaults, an explicit by-value parameter, and a missing argument without a default.
      "Функция Ф(А, Знач Б = 10)\n\tБ = Б + 1;\n\tА = А + Б;\n\tВозврат Б;\nКонецФункции\n"
      "Процедура Выполнить()\n\tХ = 1;\n\tСообщить(Ф(Х));\n\tСообщить(Х);\n"
      "\tСообщить(Ф(Х, 1));\n\tСообщить(Х);\n\tФ();\nКонецПроцедуры\n",
      // Unknown names: a call the context does not answer, a name it cannot read.
      "Процедура Выполнить()\n\tПопытка\n\t\tНеизвестная(1);\n\tИсключение\n"
      "\t\tСообщить(ОписаниеОшибки());\n\tКонецПопытки;\n\tСообщить(Х);\n"
      "\tСообщить(Нет.Чего);\nКонецПроцедуры\n",
      // Logic and the conditional choice on values that are no booleans.
      "Процедура Выполнить()\n\tСообщить(?(1 > 0 И НЕ 0, \"да\", \"нет\"));\n"
      "\tСообщить(0 ИЛИ 2 = 2);\n\tЕсли \"а\" Тогда\n\t\tСообщить(1);\n\tКонецЕсли;\n"
      "КонецПроцедуры\n",
  };
  for (const char* text : kModules) {
    const std::shared_ptr<ModuleProgram> program = compiled_program(text);
    ASSERT_NE(program, nullptr) << text;
    const EngineRun expected = run_source(text, "Выполнить");
    const EngineRun actual = run_machine(*program, "Выполнить");
    EXPECT_EQ(actual.output, expected.output) << text;
    EXPECT_EQ(actual.code, expected.code) << text;
  }
}

TEST(ModuleMachine, StatementLimitHoldsInsideTryBlocks) {
  // The loop's statements per turn and the statements around it, measured on short runs.
  const auto text = [](int64_t padding) {
    std::string body = "Процедура П(Н)\n";
    for (int64_t i = 0; i < padding; ++i) body += "\tХ = 1;\n";
    body +=
        "\tПопытка\n\t\tК = 0;\n\t\tПока К < Н Цикл\n\t\t\tК = К + 1;\n\t\tКонецЦикла;\n"
        "\tИсключение\n\t\tСообщить(\"поймано\");\n\tКонецПопытки;\nКонецПроцедуры\n";
    return body;
  };
  const std::shared_ptr<ModuleProgram> probe = compiled_program(text(0));
  ASSERT_NE(probe, nullptr);
  pelmora77::test::TestRuntimeContext context;
  const ExecutionOutcome one = probe->run_procedure("П", {RuntimeValue::from_integer(1)}, &context);
  const ExecutionOutcome two = probe->run_procedure("П", {RuntimeValue::from_integer(2)}, &context);
  ASSERT_EQ(one.code, "ok");
  const int64_t per_turn = two.executed - one.executed;
  const int64_t fixed = one.executed - per_turn;
  ASSERT_GT(per_turn, 0);
  const int64_t turns = (kMachineStatementLimit - fixed) / per_turn;
  const int64_t padding = (kMachineStatementLimit - fixed) % per_turn;

  const std::shared_ptr<ModuleProgram> exact = compiled_program(text(padding));
  ASSERT_NE(exact, nullptr);
  const ExecutionOutcome full =
      exact->run_procedure("П", {RuntimeValue::from_integer(turns)}, &context);
  EXPECT_EQ(full.code, "ok");
  EXPECT_EQ(full.executed, static_cast<int32_t>(kMachineStatementLimit));

  const std::shared_ptr<ModuleProgram> over = compiled_program(text(padding + 1));
  ASSERT_NE(over, nullptr);
  context.output.clear();
  const ExecutionOutcome failed =
      over->run_procedure("П", {RuntimeValue::from_integer(turns)}, &context);
  EXPECT_EQ(failed.code, "statement-limit");
  EXPECT_TRUE(context.output.empty());
}

TEST(ModuleMachine, CallDepthSixteenRunsAndSeventeenFails) {
  const std::shared_ptr<ModuleProgram> program = compiled_program(
      "Процедура Р(Н)\n\tЕсли Н > 0 Тогда\n\t\tР(Н - 1);\n\tКонецЕсли;\nКонецПроцедуры\n");
  ASSERT_NE(program, nullptr);
  EXPECT_TRUE(program->is_loaded());
  EXPECT_FALSE(ModuleProgram().is_loaded());
  EXPECT_EQ(program->run_procedure("Р", {RuntimeValue::from_integer(16)}, nullptr).code, "ok");
  const ExecutionOutcome deep =
      program->run_procedure("Р", {RuntimeValue::from_integer(17)}, nullptr);
  EXPECT_EQ(deep.code.rfind("call-depth-limit", 0), 0u) << deep.code;
}

TEST(ModuleMachine, FailedCallsLeaveModuleVariablesAsTheyWere) {
  const std::string text =
      "Перем М;\n"
      "Процедура Сломать()\n\tМ = 5;\n\tА = 1 / 0;\nКонецПроцедуры\n"
      "Процедура Выполнить()\n\tМ = 1;\n\tПопытка\n\t\tСломать();\n\tИсключение\n"
      "\tКонецПопытки;\n\tСообщить(М);\nКонецПроцедуры\n";
  const std::shared_ptr<ModuleProgram> program = compiled_program(text);
  ASSERT_NE(program, nullptr);
  const EngineRun machine = run_machine(*program, "Выполнить");
  EXPECT_EQ(machine.output, run_source(text, "Выполнить").output);
  EXPECT_EQ(machine.output, std::vector<std::string>{"1"});
  EXPECT_EQ(program->find_variable("М")->integer(), 1);

  // A failed run keeps the variables of the last successful one and closes the context's
  // snapshot scope as not committed.
  pelmora77::test::TestRuntimeContext context;
  EXPECT_NE(program->run_procedure("Сломать", {}, &context).code, "ok");
  EXPECT_EQ(program->find_variable("М")->integer(), 1);
  EXPECT_EQ(context.scope_results, std::vector<bool>{false});
}

TEST(ModuleMachine, ByReferenceRunsWriteBackOnlyOnSuccess) {
  const std::shared_ptr<ModuleProgram> program = compiled_program(
      "Процедура Удвоить(Х, Знач У)\n\tХ = Х * 2;\n\tУ = 0;\nКонецПроцедуры\n"
      "Процедура Сломать(Х)\n\tХ = 7;\n\tА = 1 / 0;\nКонецПроцедуры\n");
  ASSERT_NE(program, nullptr);
  std::vector<RuntimeValue> arguments{RuntimeValue::from_integer(21),
                                      RuntimeValue::from_integer(5)};
  EXPECT_EQ(program->run_procedure_by_reference("удвоить", arguments, nullptr).code, "ok");
  EXPECT_EQ(arguments[0].integer(), 42);
  EXPECT_EQ(arguments[1].integer(), 5);
  std::vector<RuntimeValue> failing{RuntimeValue::from_integer(1)};
  EXPECT_NE(program->run_procedure_by_reference("Сломать", failing, nullptr).code, "ok");
  EXPECT_EQ(failing[0].integer(), 1);
  EXPECT_EQ(program->run_procedure("Нет", {}, nullptr).code, "procedure-not-found");
  // An empty procedure is lowered too, and runs.
  const std::shared_ptr<ModuleProgram> empty =
      compiled_program("Процедура Пусто()\nКонецПроцедуры\n");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->run_procedure("Пусто", {}, nullptr).code, "ok");
}

TEST(ModuleMachine, UndoCheckpointsRecordTheFirstChangeOfEachSlot) {
  ModuleMachine machine;
  std::vector<RuntimeValue> table(2);
  machine.assign_with_undo(table, 0, RuntimeValue::from_integer(1));
  EXPECT_TRUE(machine.undo.empty());  // nothing is recorded without a checkpoint

  machine.open_checkpoint();
  machine.assign_with_undo(table, 0, RuntimeValue::from_integer(2));
  machine.assign_with_undo(table, 0, RuntimeValue::from_integer(3));
  EXPECT_EQ(machine.undo.size(), 1u);
  machine.open_checkpoint();
  machine.assign_with_undo(table, 0, RuntimeValue::from_integer(4));
  machine.assign_with_undo(table, 1, RuntimeValue::from_integer(5));
  machine.commit_checkpoint();
  // Slot 0 was recorded by the enclosing checkpoint already: only slot 1's entry moves out.
  EXPECT_EQ(machine.undo.size(), 2u);
  machine.rollback_checkpoint();
  EXPECT_EQ(table[0].integer(), 1);
  EXPECT_EQ(table[1].kind(), module::runtime_kind::none);
  EXPECT_TRUE(machine.undo.empty());
  EXPECT_TRUE(machine.checkpoints.empty());
}

}  // namespace
}  // namespace pelmora77::module_ir

// The statement executor: entry, limits, blocks, declarations, calls and the try machinery.
#include "language/source/executor.h"

#include <gtest/gtest.h>

#include "language/source/linked_functions.h"
#include "language/source/source_module_program.h"
#include "tests/support/test_runtime_context.h"

namespace pelmora77::module {
namespace {

struct ModuleRun {
  ExecutionOutcome outcome;
  std::vector<std::string> output;
};

ModuleRun run(const std::string& module, const char* procedure = "Выполнить",
              const std::vector<RuntimeValue>& arguments = {},
              test::TestRuntimeContext* context = nullptr) {
  test::TestRuntimeContext own;
  test::TestRuntimeContext& used = context ? *context : own;
  const SourceModuleProgram program(module);
  ModuleRun result;
  result.outcome = program.run(procedure, &arguments, nullptr, &used);
  result.output = used.output;
  return result;
}

std::string body(const std::string& statements) {
  return "Процедура Выполнить()\n" + statements + "\nКонецПроцедуры\n";
}

TEST(Executor, FailureCodesOfOneLineModules) {
  const struct {
    std::string module;
    const char* code;
  } cases[] = {
      {body("Если 1 Тогда"), "if-unterminated"},
      {"Процедура Выполнить()\nА = 1;", "unterminated-procedure"},
      {body("Если 1\nА = 1;"), "if-then-missing"},
      {body("Если Тогда А = 1; КонецЕсли;"), "if-condition-empty"},
      {body("Если 1 Тогда\nИначе\nИначеЕсли 2 Тогда\nКонецЕсли;"), "if-invalid-branch"},
      {body("Если 1 Тогда\nИначе\nИначе\nКонецЕсли;"), "if-invalid-branch"},
      {body("КонецЕсли;"), "if-unexpected-end"},
      {body("Пока 1 Цикл"), "while-unterminated"},
      {body("Для И = 1 Цикл КонецЦикла;"), "for-invalid"},
      {body("Для И = 1 По 2 Цикл"), "for-unterminated"},
      {body("Попытка\nДля И = 1 По \"а\" Цикл\nКонецЦикла;\nИсключение\nКонецПопытки;"),
       "for-bound-invalid"},
      {body("Для Д = '30.12.9999' По '31.12.9999' Цикл\nКонецЦикла;\nДля Д = '31.12.9999' По "
            "'31.12.9999' Цикл\nКонецЦикла;"),
       "ok"},
      {body("КонецЦикла;"), "loop-unexpected-end"},
      {body("Продолжить;"), "continue-outside-loop"},
      {body("Прервать;"), "break-outside-loop"},
      {body("Цикл;"), "unsupported_construct"},
      {body("Перейти Метка;"), "goto-label-invalid"},
      {body("Перейти ~Нет;"), "goto-label-undefined"},
      {body("Перейти ~Внутри;\nДля И = 1 По 2 Цикл\n~Внутри:\nКонецЦикла;"),
       "goto-scope-entry-unsupported"},
      {body("~М:\n~М:"), "label-duplicate"},
      {body("~М-1:"), "label-invalid"},
      {body("Попытка\nА = 1;"), "try-unterminated"},
      {body("Исключение"), "try-unexpected-exception"},
      {body("КонецПопытки;"), "try-unexpected-end"},
      {body("Перем;"), "declaration-invalid"},
      {body("Перем А[0];"), "declaration-array-invalid:А[0]"},
      {body("Перем А[1025];"), "declaration-array-invalid:А[1025]"},
      {"Процедура Выполнить(А = 1)\nПерем А;\nКонецПроцедуры", "declaration-invalid:А"},
      {body("Перем А[3];\nА[4] = 1;"), "array-index-out-of-range"},
      {body("Сообщить;"),
       "statement-unsupported;procedure=Выполнить;source-line=2;source=Сообщить"},
      {body("А = 1;\n= 1;"), "assignment-invalid"},
      {body("А = ОписаниеОшибки(1);"),
       "parameters-mismatch;exprhex="
       "D09ED0BFD0B8D181D0B0D0BDD0B8D0B5D09ED188D0B8D0B1D0BAD0B8283129"},
      {body("СоздатьОбъект();"),
       "create-object-type-required;exprhex="
       "D0A1D0BED0B7D0B4D0B0D182D18CD09ED0B1D18AD0B5D0BAD1822829"},
      {body("СоздатьОбъект(5);"),
       "create-object-type-required;exprhex="
       "D0A1D0BED0B7D0B4D0B0D182D18CD09ED0B1D18AD0B5D0BAD182283529"},
      {"Процедура Выполнить(А, А)\nКонецПроцедуры", "parameters-unsupported"},
      {"Процедура Выполнить(А\nКонецПроцедуры", "invalid-declaration"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.module).outcome.code, c.code) << c.module;
  }
}

// Arithmetic on locals of every common kind: whole numbers take a shortcut, and everything the
// shortcut does not cover (decimals, text, dates, overflow, calls inside a chain) must still
// give the general rules' results and failures.
TEST(Executor, ArithmeticOnLocalsOfMixedKinds) {
  const std::string locals =
      "Ц = 7; Д = 0.5; Т = \"12\"; Дата = '01.01.2020'; Макс = 9223372036854775807;\n";
  const struct {
    const char* statement;
    const char* shown;  // the output line, or the failure code
  } cases[] = {
      {"Сообщить(Ц * 2 - 1 + Ц);", "20"},
      {"Сообщить(Ц + Д);", "7.5"},
      {"Сообщить(Ц * Д * 4);", "14"},
      {"Сообщить(Т + Ц * 2);", "1214"},
      {"Сообщить(Ц + Т);", "19"},
      {"Сообщить(\"шаг \" + (Ц - 2) + Т);", "шаг 512"},
      {"Сообщить(Дата + Ц - 1);", "2020-01-07 00:00:00"},
      {"Сообщить(Ц - -Ц);", "14"},
      {"Сообщить(Ц + Сумма2(Ц, 1) * 2);", "23"},
      {"Сообщить(Макс - 1 + 1);", "9223372036854775807"},
      {"А = Макс + 1;", "expression-parser-failed:token=;kind=4;position=1;expr=???????? + 1"},
      {"А = Ц * Макс;", "expression-parser-failed"},
      {"Сообщить(Т - Ц);", "5"},
      {"А = Ц - \"а\";", "numeric-addition-type-mismatch"},
  };
  for (const auto& c : cases) {
    const ModuleRun result =
        run(body(locals + c.statement) + "Функция Сумма2(А, Б)\nВозврат А + Б;\nКонецФункции\n");
    if (result.outcome.code == "ok") {
      ASSERT_EQ(result.output.size(), 1u) << c.statement;
      EXPECT_EQ(result.output[0], c.shown) << c.statement;
    } else {
      EXPECT_EQ(result.outcome.code.substr(0, std::string_view(c.shown).size()), c.shown)
          << c.statement << " -> " << result.outcome.code;
    }
  }
}

// Calls repeated in a loop reuse what the previous call left (frames, where names were found):
// each call must still start from its own arguments and defaults, never see locals of an
// earlier call, and read the right slot when one statement text stands in procedures whose
// parameters come in another order.
TEST(Executor, RepeatedCallsStartFresh) {
  const std::string procedures =
      "Функция Разность(А, Б)\nВозврат А - Б;\nКонецФункции\n"
      "Функция Наоборот(Б, А)\nВозврат А - Б;\nКонецФункции\n"
      "Функция Запомнить(А)\nЕсли А = 1 Тогда\nХ = \"было\";\nКонецЕсли;\nВозврат Х;\n"
      "КонецФункции\n"
      "Функция СУмолчанием(А, Б = 10)\nВозврат А + Б;\nКонецФункции\n"
      "Процедура Прибавить(Х)\nХ = Х + 1;\nКонецПроцедуры\n"
      "Функция Текст(А)\nВозврат \"т\" + А;\nКонецФункции\n";
  const struct {
    const char* statements;
    const char* shown;  // the output lines, joined by "|"
  } cases[] = {
      {"Для Н = 1 По 3 Цикл\nСообщить(Разность(Н, 1));\nСообщить(Наоборот(Н, 1));\nКонецЦикла;",
       "0|0|1|-1|2|-2"},
      {"Для Н = 1 По 3 Цикл\nСообщить(\"[\" + Запомнить(Н) + \"]\");\nКонецЦикла;", "[было]|[]|[]"},
      {"Для Н = 1 По 2 Цикл\nСообщить(СУмолчанием(Н));\nСообщить(СУмолчанием(Н, Н));\n"
       "КонецЦикла;",
       "11|2|12|4"},
      {"Ч = 0;\nДля Н = 1 По 3 Цикл\nПрибавить(Ч);\nКонецЦикла;\nСообщить(Ч);", "3"},
      {"Для Н = 1 По 3 Цикл\nСообщить(Текст(Н) + Текст(\"длинный текст\"));\nКонецЦикла;",
       "т1тдлинный текст|т2тдлинный текст|т3тдлинный текст"},
  };
  for (const auto& c : cases) {
    const ModuleRun result = run(body(c.statements) + procedures);
    ASSERT_EQ(result.outcome.code, "ok") << c.statements;
    std::string shown;
    for (const std::string& line : result.output) shown += (shown.empty() ? "" : "|") + line;
    EXPECT_EQ(shown, c.shown) << c.statements;
  }
}

TEST(Executor, EntryFindsProceduresAndChecksArity) {
  const std::string module =
      "Процедура Имя Экспорт\nКонецПроцедуры\nПроцедура Пустая\nФункция Два(А, Б = 2)\nВозврат А + "
      "Б;\nКонецФункции\n";
  EXPECT_EQ(run(module, "ДВА", {RuntimeValue::from_integer(1)}).outcome.value.integer(), 3);
  EXPECT_EQ(
      run(module, "Два", {RuntimeValue::from_integer(1), RuntimeValue()}).outcome.value.integer(),
      3);
  const ExecutionOutcome mismatch = run(module, "Имя", {RuntimeValue::from_integer(1)}).outcome;
  EXPECT_EQ(mismatch.code, "parameters-mismatch");
  EXPECT_TRUE(mismatch.entry_signature);
  EXPECT_EQ(run(module, "Пустая").outcome.code, "procedure-not-found");
  EXPECT_EQ(run(module, "Нет").outcome.code, "procedure-not-found");
  EXPECT_EQ(run(module, "Два").outcome.code, "parameters-mismatch");
}

TEST(Executor, CallDepthSixteenRunsAndSeventeenFails) {
  const std::string module =
      "Процедура Вниз(Н, Предел)\nЕсли Н < Предел Тогда\nВниз(Н + 1, "
      "Предел);\nКонецЕсли;\nКонецПроцедуры\n";
  EXPECT_EQ(run(module, "Вниз", {RuntimeValue::from_integer(0), RuntimeValue::from_integer(16)})
                .outcome.code,
            "ok");
  EXPECT_EQ(run(module, "Вниз", {RuntimeValue::from_integer(0), RuntimeValue::from_integer(17)})
                .outcome.code.rfind("call-depth-limit", 0),
            0u);
}

TEST(Executor, StepLimitStopsAnEndlessLoopAcrossCalls) {
  const SharedPreparedModule module = prepare_text_module(
      "Процедура Шаг()\nКонецПроцедуры\nПроцедура Выполнить()\nПока Истина "
      "Цикл\nШаг();\nКонецЦикла;\nКонецПроцедуры\n");
  uint32_t steps = kMaxExecutionSteps - 100;
  SourceExecution execution;
  execution.module = module.get();
  execution.name = "Выполнить";
  execution.step_counter = &steps;
  const SourceProcedureResult result = execute_source_procedure(execution);
  EXPECT_EQ(result.code, "execution-step-limit");
  EXPECT_EQ(result.line_flag, 1);
  EXPECT_GT(steps, kMaxExecutionSteps);
  // An empty Для loop counts no steps at all.
  const SharedPreparedModule empty_for = prepare_text_module(
      "Процедура Выполнить()\nДля И = 1 По 1000 Цикл\nКонецЦикла;\nКонецПроцедуры\n");
  steps = kMaxExecutionSteps;
  execution.module = empty_for.get();
  EXPECT_EQ(execute_source_procedure(execution).code, "ok");
}

TEST(Executor, ErrorDescriptionBelongsToTheInnermostHandler) {
  const std::string module =
      body(
          "Попытка\nА = 1 / 0;\nИсключение\nПопытка\nСообщить(\"[\" + ОписаниеОшибки() + "
          "\"]\");\nИсключение\n"
          "КонецПопытки;\nСообщить(ОписаниеОшибки());\nВнутри();\nКонецПопытки;") +
      "Процедура Внутри()\nСообщить(\"внутри [\" + ОписаниеОшибки() + \"]\");\nКонецПроцедуры\n";
  const ModuleRun result = run(module);
  EXPECT_EQ(result.outcome.code, "ok");
  EXPECT_EQ(result.output,
            (std::vector<std::string>{"[]", "division-by-zero;left=1;right=0;exprhex=31202F2030",
                                      "внутри []"}));
}

TEST(Executor, ContextAssignmentsSnapshotsAndByReference) {
  test::TestRuntimeContext context;
  context.variables["реквизит"] = RuntimeValue::from_integer(1);
  const ModuleRun assigned =
      run(body("Реквизит = 5;\nСообщить(Реквизит);"), "Выполнить", {}, &context);
  EXPECT_EQ(assigned.output, (std::vector<std::string>{"5"}));
  EXPECT_EQ(context.variables["реквизит"].integer(), 5);
  context.refused_writes.insert("реквизит");
  EXPECT_EQ(run(body("Реквизит = 6;"), "Выполнить", {}, &context).outcome.code,
            "variable-read-only");
  EXPECT_EQ(run(body("УдвоитьПараметр(1 + 1);"), "Выполнить", {}, &context).outcome.code,
            "by-reference-argument-required;exprhex="
            "D0A3D0B4D0B2D0BED0B8D182D18CD09FD0B0D180D0B0D0BCD0B5D182D180283120"
            "2B203129");
  context.snapshot_requests = 0;
  EXPECT_EQ(run(body("Х = 3;\nСообщить(Снимок(1));"), "Выполнить", {}, &context)
                .outcome.code.rfind("lexical-snapshot-repeat-request", 0),
            0u);
  EXPECT_EQ(run(body("Сообщить(ВызовБезОтвета());"), "Выполнить", {}, &context)
                .outcome.code.rfind("runtime-context-unhandled", 0),
            0u);
  EXPECT_FALSE(context.errors.empty());
}

TEST(Executor, ModuleProcedureWinsOverBuiltIns) {
  const std::string module =
      body("Сообщить(ОписаниеОшибки());\nСоздатьОбъект(\"Х\");") +
      "Функция ОписаниеОшибки()\nВозврат \"своя\";\nКонецФункции\n"
      "Процедура СоздатьОбъект(Т)\nСообщить(\"своя \" + Т);\nКонецПроцедуры\n";
  EXPECT_EQ(run(module).output, (std::vector<std::string>{"своя", "своя Х"}));
}

// A context whose built-in objects answer their linked members only through call_registered.
class LinkedObjectsContext : public test::TestRuntimeContext {
 public:
  void call(RuntimeResponse& response, const RuntimeRequest& request) override {
    if (request.kind == request_kind::create_object) {
      response.handled = response.ok = true;
      response.code = "ok";
      response.value = RuntimeValue::from_text_with_context(
          request.name == "ТаблицаЗначений" ? "value_table" : request.name, "h1");
      return;
    }
    if (request.kind == request_kind::object_member) {
      ordinary.push_back(request.name + "." + request.member);
      response.handled = response.ok = true;
      response.code = "ok";
      response.value = RuntimeValue::from_integer(-1);
      return;
    }
    TestRuntimeContext::call(response, request);
  }
  void call_registered(RuntimeResponse& response, const RegisteredCallDescriptor& descriptor,
                       const RuntimeRequest& request) override {
    if (descriptor.second_mode != 2) return;  // global functions: the ordinary path
    linked.push_back(std::to_string(descriptor.owner_kind) + ":" +
                     std::to_string(descriptor.member_id) + ":" + descriptor.russian_name + ":" +
                     std::to_string(request.arguments.size()));
    response.handled = response.ok = true;
    response.code = "ok";
    response.value = RuntimeValue::from_integer(7);
  }
  std::vector<std::string> linked;
  std::vector<std::string> ordinary;
};

TEST(Executor, OneLineBlocksKeepTheWrittenStatementNumbers) {
  // Statement 2 holds a header and a statement; the failure stands in written statement 4.
  const ModuleRun result =
      run("Процедура Выполнить()\nЕсли 1 = 1 Тогда А = 1; КонецЕсли; Б = 1 / 0;\n"
          "КонецПроцедуры\n");
  EXPECT_EQ(result.outcome.line, 4);
  const ModuleRun open_loop =
      run("Процедура Выполнить()\nДля И = 1 По 2 Цикл Сообщить(И);\nКонецПроцедуры\n");
  EXPECT_EQ(open_loop.outcome.code, "for-unterminated");
  EXPECT_EQ(open_loop.outcome.line, 2);
}

TEST(LinkedCalls, MembersAndPropertyWritesTakeTheLinkedPath) {
  LinkedObjectsContext context;
  const ModuleRun result =
      run(body("Т = СоздатьОбъект(\"ТаблицаЗначений\");\nСообщить(Т.КоличествоСтрок());\n"
               "Сообщить(Т.ПолучитьЗначение(1));\nОперация = СоздатьОбъект(\"Операция\");\n"
               "Операция.Сумма = 5;\nОперация.Прочее = 1;\nСообщить(Т.колИЧЕСТВОстрок());"),
          "Выполнить", {}, &context);
  ASSERT_EQ(result.outcome.code, "ok");
  EXPECT_EQ(result.output, (std::vector<std::string>{"7", "-1", "7"}));
  // "ПолучитьЗначение" of a value table takes two arguments: one goes the ordinary way.
  EXPECT_EQ(context.linked,
            (std::vector<std::string>{"4:3:КоличествоСтрок:0", "2:2::1", "4:3:КоличествоСтрок:0"}));
  EXPECT_EQ(context.ordinary,
            (std::vector<std::string>{"value_table.ПолучитьЗначение", "Операция.Прочее"}));
}

TEST(LinkedCalls, IndexOfPreparedModule) {
  const SharedPreparedModule module = prepare_text_module(
      body("Операция.Сумма = 1;\nА.Операция.Сумма = 2;\nТ.Сумма = 3;\nОперация.Дебет = 4;\n"
           "Х = Операция.НоваяПроводка();\nХ = Проводка.Субконто(1, 2, 3);\n"
           "Документ.Выбрать(Д);\nХ = а.Документ.Выбрать(Д);"));
  const LinkedCallIndex& index = module->linked_calls;
  ASSERT_EQ(index.writes.size(), 2u);
  // Statement 0 is the header; a ";" at a line's end leaves an empty statement after it.
  EXPECT_EQ(module->statements.at(3), "А.Операция.Сумма = 2");
  EXPECT_EQ(index.writes[0].statement, 1u);
  EXPECT_EQ(index.writes[1].statement, 3u);  // the last segment before the member is the owner
  EXPECT_EQ(index.writes[0].member_id, 2u);
  EXPECT_NE(find_property_write_record(index, 1), nullptr);
  EXPECT_EQ(find_property_write_record(index, 5), nullptr);
  EXPECT_EQ(find_property_write_record(index, 7), nullptr);  // Дебет cannot be written
  ASSERT_EQ(index.calls.size(), 2u);
  for (const LinkedCallRecord& record : index.calls) {
    EXPECT_EQ(find_linked_call_record(index, record.expression, record.token_index), &record);
    EXPECT_EQ(record.expression->tokens.at(record.token_index).kind, token_kind::identifier);
  }
  EXPECT_GT(index.bytes, 28u);
  LinkedCallIndex none;
  build_linked_call_index(module->token_cache, 0, module->statements, kModuleByteBudget, 0, none);
  EXPECT_TRUE(none.calls.empty());
  build_linked_call_index(module->token_cache, 0, module->statements, kModuleByteBudget - 40, 0,
                          none);
  EXPECT_TRUE(none.calls.empty());  // 28 + 2 * 20 + 2 * 12 bytes do not fit in 40
  build_linked_call_index(module->token_cache, 0, module->statements, 0, 0, none);
  EXPECT_EQ(none.calls.size(), 2u);
}

TEST(LinkedCalls, UniqueLookupByOwnerOrObjectKind) {
  bool ambiguous = true;
  const LinkedMethodDescriptor* row = find_unique_linked_method(
      "value_table", "ПолучитьЗначение", linked_call_form::function_call, 2, &ambiguous);
  ASSERT_NE(row, nullptr);
  EXPECT_FALSE(ambiguous);
  EXPECT_EQ(row->owner_kind, 4u);
  EXPECT_EQ(find_unique_linked_method("ТаблицаЗначений", "ПолучитьЗначение",
                                      linked_call_form::function_call, 1),
            nullptr);
  EXPECT_EQ(find_unique_linked_method("операция", "сумма", linked_call_form::statement_call, 0),
            nullptr);
  EXPECT_NE(find_unique_linked_method("операция", "сумма", linked_call_form::property_read, 0),
            nullptr);
}

}  // namespace
}  // namespace pelmora77::module

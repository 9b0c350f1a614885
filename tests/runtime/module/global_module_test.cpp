// The global module of a session in source mode: the one-time start (declarations, literal
// seeding, top-level statements, the start event), its outcome kept for later callers, and its
// exported procedures called from another module as global functions.
#include "runtime/module/global_module.h"

#include <gtest/gtest.h>

#include "core/value/runtime/runtime_responses.h"
#include "runtime/module/module_context.h"
#include "runtime/module/thread_markers.h"
#include "runtime/system/runtime_session_state.h"

namespace pelmora77::module {
namespace {

// A small global module: exported and private variables, a start event, exported procedures
// and functions, and top-level statements.
constexpr std::string_view kGlobalModule =
    "Перем Счетчик Экспорт;\n"
    "Перем Имя, Журнал Экспорт; // две переменные\n"
    "Перем Скрытая;\n"
    "Перем Запущено Экспорт;\n"
    "\n"
    "Процедура ПриНачалеРаботыСистемы()\n"
    "  Запущено = Истина;\n"
    "  Счетчик = Счетчик + 1;\n"
    "  Скрытая = ВнутренняяСумма(2, 3);\n"
    "КонецПроцедуры\n"
    "\n"
    "Функция ВнутренняяСумма(А, Б)\n"
    "  Возврат А + Б;\n"
    "КонецФункции\n"
    "\n"
    "Функция Удвоить(Х) Экспорт\n"
    "  Возврат Х * 2;\n"
    "КонецФункции\n"
    "\n"
    "Процедура Увеличить(Знач Шаг) Экспорт\n"
    "  Счетчик = Счетчик + Шаг;\n"
    "КонецПроцедуры\n"
    "\n"
    "Процедура Заполнить(Приемник, Нетронутый) Экспорт\n"
    "  Приемник = Имя + \"!\";\n"
    "КонецПроцедуры\n"
    "\n"
    "Счетчик = 10;\n"
    "Имя = \"Демо\";\n"
    "Журнал = Имя + \"-журнал\";\n";

// A form module that uses the global module.
constexpr std::string_view kFormModule =
    "Перем Результат, Счет, Строка, Другая, ВидноЛи;\n"
    "Процедура Открыть()\n"
    "  Результат = Удвоить(21);\n"
    "  Увеличить(5);\n"
    "  Счет = Счетчик;\n"
    "  Строка = \"\";\n"
    "  Другая = 1;\n"
    "  Заполнить(Строка, Другая);\n"
    "КонецПроцедуры\n";

struct GlobalModuleStart : ::testing::Test {
  std::unique_ptr<ModuleContext> context(std::string key) {
    ModuleContextSetup setup;
    setup.scope_key = std::move(key);
    setup.session_state = session;
    return std::make_unique<ModuleContext>(std::move(setup));
  }
  const RuntimeValue& global(const char* name) { return session->global_variables.at(name); }

  std::shared_ptr<RuntimeSessionState> session = std::make_shared<RuntimeSessionState>();
};

TEST_F(GlobalModuleStart, StartsOnceInSourceMode) {
  auto global_context = context("global");
  const GlobalModuleStartResult result =
      start_global_module(*global_context, session, kGlobalModule);
  ASSERT_EQ(result.code, "ok");
  EXPECT_TRUE(result.ok);
  EXPECT_TRUE(result.ran_start);
  EXPECT_EQ(result.exported_variable_count, 4u);  // Счетчик, Имя, Журнал, Запущено
  EXPECT_EQ(global("счетчик").integer(), 11);
  EXPECT_EQ(global("имя").text(), "Демо");
  EXPECT_EQ(global("журнал").text(), "Демо-журнал");
  EXPECT_TRUE(global("запущено").boolean());
  EXPECT_EQ(global("скрытая").integer(), 5);
  EXPECT_FALSE(session->global_assignable_names.count("скрытая"));
  EXPECT_EQ(session->exported_procedures,
            (std::set<std::string>{"удвоить", "увеличить", "заполнить"}));
  EXPECT_TRUE(session->started);
  EXPECT_FALSE(session->starting);
  EXPECT_EQ(exported_method_session(), nullptr);
  EXPECT_FALSE(global_module_starting());

  const GlobalModuleStartResult again =
      start_global_module(*global_context, session, kGlobalModule);
  EXPECT_TRUE(again.ok);
  EXPECT_FALSE(again.ran_start);
  EXPECT_EQ(again.code, "ok");
  EXPECT_EQ(again.exported_variable_count, 4u);
  EXPECT_EQ(global("счетчик").integer(), 11);  // nothing ran again
}

TEST_F(GlobalModuleStart, ExportedMethodsAreGlobalFunctionsOfOtherModules) {
  auto global_context = context("global");
  ASSERT_EQ(start_global_module(*global_context, session, kGlobalModule).code, "ok");

  VariableMap form_variables;
  ModuleContextSetup setup;
  setup.scope_key = "form";
  setup.variable_map = &form_variables;
  setup.session_state = session;
  ModuleContext form(std::move(setup));
  const SourceModuleProgram program(kFormModule);
  const ExecutionOutcome outcome = program.run("Открыть", nullptr, nullptr, &form);
  ASSERT_EQ(outcome.code, "ok");
  EXPECT_EQ(form_variables.at("результат").integer(), 42);
  EXPECT_EQ(global("счетчик").integer(), 16);  // the start's 11, then 5 more
  EXPECT_EQ(form_variables.at("счет").integer(), 16);
  EXPECT_EQ(form_variables.at("строка").text(), "Демо!");
  EXPECT_EQ(form_variables.at("другая").integer(), 1);
}

TEST_F(GlobalModuleStart, ByReferenceArgumentsComeBackOnlyWhenChanged) {
  auto global_context = context("global");
  ASSERT_EQ(start_global_module(*global_context, session, kGlobalModule).code, "ok");
  auto form = context("form");
  RuntimeRequest request;
  request.name = request.member = "Заполнить";
  request.arguments = {RuntimeValue::from_text(""), RuntimeValue::from_integer(7)};
  const RuntimeResponse response = form->dispatch_exported_global_method(request);
  ASSERT_TRUE(response.ok);
  ASSERT_EQ(response.out_arguments.size(), 2u);
  ASSERT_TRUE(response.out_arguments[0]);
  EXPECT_EQ(response.out_arguments[0]->text(), "Демо!");
  EXPECT_FALSE(response.out_arguments[1]);

  // A procedure that is not exported is no global function once the start has finished.
  request.name = request.member = "ВнутренняяСумма";
  request.arguments = {RuntimeValue::from_integer(1), RuntimeValue::from_integer(2)};
  EXPECT_FALSE(form->dispatch_exported_global_method(request).handled);
}

TEST_F(GlobalModuleStart, FailuresKeepTheirCode) {
  struct Case {
    const char* text;
    const char* code;
  };
  const Case cases[] = {
      // The initializer fails: its code stays even though the start event succeeds.
      {"Перем А;\nПроцедура ПриНачалеРаботыСистемы()\nКонецПроцедуры\nА = 1 / 0;\n", nullptr},
      // The start event fails.
      {"Процедура ПриНачалеРаботыСистемы()\n  ВызватьИсключение \"сбой\";\nКонецПроцедуры\n",
       nullptr},
  };
  for (const Case& c : cases) {
    auto fresh = std::make_shared<RuntimeSessionState>();
    ModuleContextSetup setup;
    setup.scope_key = "g";
    setup.session_state = fresh;
    ModuleContext start_context(std::move(setup));
    const GlobalModuleStartResult result = start_global_module(start_context, fresh, c.text);
    EXPECT_FALSE(result.ok) << c.text;
    EXPECT_NE(result.code, "ok") << c.text;
    EXPECT_TRUE(fresh->started);
    EXPECT_EQ(fresh->start_code, result.code);
    const GlobalModuleStartResult again = start_global_module(start_context, fresh, c.text);
    EXPECT_EQ(again.code, result.code);
    EXPECT_FALSE(again.ran_start);
  }
  std::shared_ptr<RuntimeSessionState> none;
  auto any_context = context("x");
  EXPECT_EQ(start_global_module(*any_context, none, "").code, "global-module-session-unavailable");
}

TEST_F(GlobalModuleStart, ModuleWithoutStartEventStartsOk) {
  auto global_context = context("global");
  const GlobalModuleStartResult result =
      start_global_module(*global_context, session, "Перем А Экспорт;\nА = 5;\n");
  EXPECT_EQ(result.code, "ok");
  EXPECT_EQ(global("а").integer(), 5);
}

TEST_F(GlobalModuleStart, ReentryDuringTheStartIsInProgress) {
  struct Reentering : ModuleContext {
    using ModuleContext::ModuleContext;
    RuntimeResponse call_form_member(const RuntimeRequest& request) override {
      if (request.name != "Перезапуск") return RuntimeResponse();
      std::shared_ptr<RuntimeSessionState> shared = session_state();
      inner = start_global_module(*this, shared, "");
      return make_value_response(RuntimeValue());
    }
    GlobalModuleStartResult inner;
  };
  ModuleContextSetup setup;
  setup.scope_key = "g";
  setup.session_state = session;
  Reentering global_context(std::move(setup));
  const GlobalModuleStartResult result =
      start_global_module(global_context, session,
                          "Процедура ПриНачалеРаботыСистемы()\n  Перезапуск();\nКонецПроцедуры\n");
  EXPECT_EQ(result.code, "ok");
  EXPECT_TRUE(global_context.inner.ok);
  EXPECT_FALSE(global_context.inner.ran_start);
  EXPECT_EQ(global_context.inner.code, "global-module-initialization-in-progress");
}

TEST_F(GlobalModuleStart, LiteralSeedingTakesOnlySimpleLiterals) {
  auto global_context = context("global");
  // Procedures and the top-level statements are absent from the text the seeding reads after
  // the start; read the seeded values through a module whose initializer cannot run.
  const std::string text =
      "Перем Ч, Н, Т, И, Л, В, Д, П Экспорт;\n"
      "Перем М[3], Пусто[];\n"
      "Ч = 5;\nН = -7;\nТ = \"а\"\"б\";\nИ = Истина;\nЛ = истина;\nВ = 5 + 1;\nД = 1 = 1;\n"
      "Необъявленная = 3;\n"
      "ВызватьИсключение \"стоп\";\n";
  const GlobalModuleStartResult result = start_global_module(*global_context, session, text);
  EXPECT_NE(result.code, "ok");
  EXPECT_EQ(global("ч").integer(), 5);
  EXPECT_EQ(global("н").integer(), -7);
  EXPECT_EQ(global("т").text(), "а\"\"б");
  EXPECT_TRUE(global("и").boolean());
  EXPECT_EQ(global("л").kind(), runtime_kind::none);
  EXPECT_EQ(global("в").kind(), runtime_kind::none);
  EXPECT_EQ(global("д").kind(), runtime_kind::none);
  EXPECT_EQ(session->global_variables.count("необъявленная"), 0u);
  EXPECT_EQ(session->global_variables.count("м[3]"), 1u);
  EXPECT_EQ(session->global_variables.count("пусто"), 1u);
}

TEST_F(GlobalModuleStart, ExecutorModes) {
  auto global_context = context("global");
  ASSERT_EQ(start_global_module(*global_context, session, kGlobalModule).code, "ok");
  std::vector<RuntimeValue> arguments{RuntimeValue::from_integer(4)};
  ThreadMarkerScope<int32_t> compact(module_executor_mode(), executor_mode::compact);
  EXPECT_EQ(call_global_module_procedure(*global_context, session, {}, "Удвоить", arguments).code,
            "module-ir-unsupported-lowering");
  module_executor_mode() = executor_mode::automatic;
  const ExecutionOutcome automatic =
      call_global_module_procedure(*global_context, session, {}, "Удвоить", arguments);
  EXPECT_EQ(automatic.code, "ok");
  EXPECT_EQ(automatic.value.integer(), 8);
  EXPECT_EQ(call_global_module_procedure(*global_context, session, {}, "Нет", arguments).code,
            "procedure-not-found");
  session->module_text.clear();
  module_executor_mode() = executor_mode::source;
  EXPECT_EQ(call_global_module_procedure(*global_context, session,
                                         "Функция Удвоить(Х)\nВозврат Х * 3;\nКонецФункции\n",
                                         "Удвоить", arguments)
                .value.integer(),
            12);
  std::shared_ptr<RuntimeSessionState> none;
  EXPECT_EQ(call_global_module_procedure(*global_context, none, {}, "Удвоить", arguments).code,
            "global-module-session-unavailable");
}

}  // namespace
}  // namespace pelmora77::module

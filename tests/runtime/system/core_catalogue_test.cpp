// The core functions of the library called from module text through the source engine with a
// module context: a table of calls per function (Russian and English names, the edge cases of
// each), the message output that "Сообщить" reaches, the dialog services, and the objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/value/applied/value_date_number.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/runtime/runtime_responses.h"
#include "language/source/source_module_program.h"
#include "runtime/module/module_context.h"
#include "runtime/system/message_output.h"

namespace pelmora77::module {
namespace {

// A context whose environment and services are fixed fakes.
struct CoreCatalogue : ::testing::Test {
  CoreCatalogue() {
    setup.scope_key = "form";
    setup.session_state = session;
    setup.environment.clock = [] {
      value::V7Date now;
      now.year = 2024;
      now.month = 3;
      now.day = 15;
      now.hour = 9;
      now.minute = 5;
      now.second = 7;
      return now;
    };
    setup.environment.user_name = "Бухгалтер";
    setup.environment.full_user_name = "Главный бухгалтер";
    setup.environment.computer_name = "ОФИС";
    setup.environment.program_directory = "C:/Pelmora/";
    setup.environment.temporary_directory = "C:\\Temp";
    setup.environment.user_directory = "C:\\Users\\Buh\\\\";
    setup.environment.database_directory = "D:\\Base\\";
    setup.environment.exclusive_mode = true;
    setup.environment.access_right_check = [](std::string_view right, std::string_view) {
      return right == "Чтение";
    };
    setup.services.warning_dialog = [this](const WarningDialogRequest& request) {
      warnings.push_back(request.text + "/" + std::to_string(request.timeout_milliseconds));
      return WarningDialogResult{};
    };
    setup.services.question_dialog = [this](const QuestionDialogRequest& request) {
      questions.push_back(request.buttons);
      return QuestionDialogResult{true, question_answer, ""};
    };
    setup.services.status_line = [this](std::string_view text) {
      status = std::string(text);
      return MessageWindowResult{};
    };
  }

  std::string run(const std::string& expression) {
    if (!context) context = std::make_unique<ModuleContext>(std::move(setup));
    const SourceModuleProgram program("Функция Проверка()\n  Возврат " + expression +
                                      ";\nКонецФункции\n");
    const ExecutionOutcome outcome = program.run("Проверка", nullptr, nullptr, context.get());
    if (outcome.code != "ok") return "error:" + std::string(bare_code(outcome.code));
    return shown(outcome.value);
  }

  static std::string shown(const RuntimeValue& value) {
    value::V7Value restored;
    value::V7Date date;
    if (value.typed() && value::restore_v7_value(value, &restored) &&
        value::read_date_value(restored, date))
      return value::format_date_time(date);
    switch (value.kind()) {
      case runtime_kind::integer:
        return std::to_string(value.integer());
      case runtime_kind::text:
        return std::string(value.text());
      case runtime_kind::object:
        return std::string(value.context()) + "@" + std::string(value.text());
      default:
        return "undefined";
    }
  }

  std::shared_ptr<RuntimeSessionState> session = std::make_shared<RuntimeSessionState>();
  ModuleContextSetup setup;
  std::unique_ptr<ModuleContext> context;
  std::vector<std::string> warnings;
  std::vector<int> questions;
  int8_t question_answer = 6;
  std::string status;
};

struct Call {
  const char* expression;
  const char* expected;
};

void expect_table(CoreCatalogue& fixture, const std::vector<Call>& calls) {
  for (const Call& call : calls)
    EXPECT_EQ(fixture.run(call.expression), call.expected) << call.expression;
}

TEST_F(CoreCatalogue, DateFamily) {
  expect_table(*this,
               {
                   {"ТекущаяДата()", "2024-03-15 00:00:00"},
                   {"CurDate()", "2024-03-15 00:00:00"},
                   {"ТЕКУЩАЯДАТА()", "2024-03-15 00:00:00"},
                   {"НачКвартала('31.12.2024')", "2024-10-01 00:00:00"},
                   {"BegOfQuart('15.02.2024')", "2024-01-01 00:00:00"},
                   {"КонКвартала('10.08.2024')", "2024-09-30 00:00:00"},
                   {"EndOfQuart('01.01.2024')", "2024-03-31 00:00:00"},
                   {"НачГода('15.07.2023')", "2023-01-01 00:00:00"},
                   {"КонГода('15.07.2023')", "2023-12-31 00:00:00"},
                   {"EndOfYear('01.01.9999')", "9999-12-31 00:00:00"},
                   // A Sunday goes back six days; a Monday on six; both cross month and year ends.
                   {"НачНедели('07.01.2024')", "2024-01-01 00:00:00"},
                   {"НачНедели('01.01.2023')", "2022-12-26 00:00:00"},
                   {"КонНедели('25.12.2023')", "2023-12-31 00:00:00"},
                   {"EndOfWeek('29.02.2024')", "2024-03-03 00:00:00"},
                   {"ДатаЧисло('29.02.2024')", "29"},
                   {"GetDay('01.01.0001')", "0"},
                   {"ДатаМесяц('10.08.2024')", "8"},
                   {"GetMonbh('10.08.2024')", "8"},
                   {"ДатаМесяц(\"00.00.0000\")", "0"},
                   {"ДатаМесяц(\"  .  .  \")", "0"},
                   {"ДатаМесяц(5)", "error:date-month-value-invalid"},
                   {"ДатаМесяц(\"завтра\")", "error:date-month-value-invalid"},
                   {"НомерДняГода('31.12.2024')", "366"},
                   {"GetDayOfYear('31.12.2023')", "365"},
                   {"НачГода(\"текст\")", "error:begin-of-year-date-invalid"},
                   {"НачГода()", "error:arity-mismatch"},
               });
}

TEST_F(CoreCatalogue, SessionFacts) {
  setup.environment.rights_set_name = "Бухгалтер";
  expect_table(
      *this, {
                 {"ИмяПользователя()", "Бухгалтер"},
                 {"UserName()", "Бухгалтер"},
                 {"ПолноеИмяПользователя()", "Главный бухгалтер"},
                 {"ComputerName()", "ОФИС"},
                 {"НазваниеИнтерфейса()", ""},
                 {"МонопольныйРежим()", "1"},
                 {"КаталогПрограммы()", "C:/Pelmora/"},
                 {"КаталогВременныхФайлов()", "C:\\Temp\\"},
                 {"TempFilesDir()", "C:\\Temp\\"},
                 {"КаталогИБ()", "D:\\Base\\"},
                 {"КаталогБазыДанных()", "D:\\Base\\"},
                 {"КаталогПользователя()", "C:\\Users\\Buh\\"},
                 {"ТекущаяИБКод()", ""},
                 {"ПравоДоступа(\"Чтение\", \"Справочник.Товары\")", "1"},
                 {"AccessRight(\"Запись\", \"Справочник.Товары\")", "0"},
                 {"ПравоДоступа(1, \"Справочник.Товары\")", "error:access-right-arguments-invalid"},
                 {"НазваниеНабораПрав()", "Бухгалтер"},
                 {"НазваниеНабораПрав(1)", ""},
                 {"НазваниеНабораПрав(2)", "error:rights-name-option-required"},
                 {"НачатьТранзакцию()", "error:database-transaction-service-unavailable"},
                 {"ЗагрузитьВнешнююКомпоненту(\"C:\\Bin\\v7plus.dll\")", "1"},
                 {"LoadAddIn(\"Skiff.dll\")", "error:external-component-native-host-unavailable"},
                 {"ЗагрузитьВнешнююКомпоненту(\"other.dll\")", "0"},
                 {"ТекущееВремя()", "09:05:07"},
                 {"ЗаголовокСистемы(\"Склад\")", "error:system-caption-unavailable"},
                 // An empty module path leaves the function unregistered.
                 {"РасположениеФайла(1, 2)", "error:runtime-context-unhandled"},
             });
}

TEST_F(CoreCatalogue, EmptyAndTypeTests) {
  expect_table(*this, {
                          {"ПустоеЗначение(\"   \")", "1"},
                          {"ПустоеЗначение(\"\t\")", "0"},
                          {"EmptyValue(0)", "1"},
                          {"ПустоеЗначение(5)", "0"},
                          {"ПустоеЗначение('01.01.0001')", "1"},
                          {"ПустоеЗначение('02.01.0001')", "0"},
                          {"ПустоеЗначение(Контекст)", "0"},
                          {"ПустаяСтрока(\"  \")", "1"},
                          {"IsBlankString(\"a\")", "0"},
                      });
}

TEST_F(CoreCatalogue, MessagesReachTheSessionOutput) {
  expect_table(*this, {
                          {"Сообщить(\"Проведено\")", "undefined"},
                          {"Message(5, \"!!\")", "undefined"},
                          {"Сообщить(\"А\", \"?\")", "error:message-marker-invalid"},
                          {"Сообщить(\"А\", 1)", "error:message-marker-string-required"},
                          {"Сообщить()", "error:arity-mismatch"},
                      });
  const std::vector<MessageOutput::Line> lines = session->message_output->lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "Проведено");
  EXPECT_EQ(lines[0].kind, 4);
  EXPECT_EQ(lines[1].text, "5");
  EXPECT_EQ(lines[1].kind, 2);
  std::vector<std::string> heard;
  session->message_output->set_listener(
      [&](const MessageWindowRequest& request) { heard.push_back(request.text); });
  EXPECT_EQ(run("ОчиститьОкноСообщений()"), "undefined");
  EXPECT_TRUE(session->message_output->lines().empty());
  EXPECT_EQ(heard, std::vector<std::string>{""});
}

TEST_F(CoreCatalogue, DialogsAndStatusGoThroughTheirServices) {
  expect_table(*this, {
                          {"Предупреждение(\"Готово\")", "undefined"},
                          {"DoMessageBox(\"Ждите\", 0.5)", "undefined"},
                          {"Предупреждение(5)", "error:warning-text-required"},
                          {"Предупреждение(\"А\", -1)", "error:warning-timeout-invalid"},
                          {"Вопрос(\"Продолжить?\", \"Да+Нет\")", "Да"},
                          {"Вопрос(\"Продолжить?\", \"yes + no\")", "Yes"},
                          {"Вопрос(\"Продолжить?\", 4)", "6"},
                          {"DoQueryBox(\"Продолжить?\", 7)", "6"},
                          {"Вопрос(5)", "error:question-text-required"},
                          {"Состояние(42)", "undefined"},
                          {"ВвестиЗначение(1)", "error:capability-unavailable"},
                          {"ОткрытьФорму(\"Справочник.Товары\")", "error:capability-unavailable"},
                          {"ЗначениеВФайл(\"a\")", "error:arity-mismatch"},
                          {"ЗначениеВФайл(\"a\", 1)", "error:capability-unavailable"},
                      });
  EXPECT_EQ(warnings, (std::vector<std::string>{"Готово/0", "Ждите/500"}));
  EXPECT_EQ(questions, (std::vector<int>{4, 4, 4, 0}));
  EXPECT_EQ(status, "42");
  question_answer = -1;
  EXPECT_EQ(run("Вопрос(\"Продолжить?\", \"Да+Нет\")"), "Таймаут");
  question_answer = 9;
  EXPECT_EQ(run("Вопрос(\"Продолжить?\")"), "error:question-answer-invalid");
}

TEST_F(CoreCatalogue, IdleProcessingNumbersItsRegistrations) {
  std::vector<std::optional<RuntimeSessionState::IdleCallbackRegistration>> hosted;
  setup.services.idle_processing_host =
      [&](const std::optional<RuntimeSessionState::IdleCallbackRegistration>& registration) {
        hosted.push_back(registration);
        return make_value_response(RuntimeValue());
      };
  expect_table(
      *this,
      {
          {"ОбработкаОжидания(\"Тик\", 5)", ""},
          {"IdleProcessing(\"Так\")", "Тик"},
          {"ОбработкаОжидания(\"Так\", 0)", "Так"},
          {"ОбработкаОжидания(\"Тик\")", ""},
          {"ОбработкаОжидания(\"Тик\", -1)", "error:idle-processing-interval-invalid"},
          {"ОбработкаОжидания(\"Тик\", 4294967296)", "error:idle-processing-interval-invalid"},
          {"ОбработкаОжидания(1)", "error:idle-processing-procedure-required"},
      });
  ASSERT_EQ(hosted.size(), 4u);
  EXPECT_EQ(hosted[0]->interval, 5u);
  EXPECT_EQ(hosted[0]->sequence, 1u);
  EXPECT_EQ(hosted[1]->sequence, 2u);
  EXPECT_FALSE(hosted[2]);  // a cancellation takes number 3
  EXPECT_EQ(hosted[3]->sequence, 4u);
  EXPECT_EQ(hosted[3]->contract_id, "global-module.idle-callback.v1");
  std::lock_guard<std::recursive_mutex> lock(session->mutex);
  EXPECT_EQ(session->idle_sequence, 4u);
  ASSERT_TRUE(session->idle_registration);
  EXPECT_EQ(session->idle_registration->procedure, "Тик");
}

TEST_F(CoreCatalogue, MissingServicesAnswerTheirCodes) {
  setup.services = RuntimeLanguageServices();
  setup.environment = RuntimeEnvironment();
  expect_table(*this, {
                          {"Предупреждение(\"А\")", "error:warning-service-unavailable"},
                          {"Вопрос(\"А\")", "error:question-service-unavailable"},
                          {"Состояние(\"А\")", "error:status-line-service-unavailable"},
                          {"КаталогВременныхФайлов()", "error:temporary-directory-unavailable"},
                          {"КаталогПользователя()", "error:user-directory-unavailable"},
                          {"КаталогПрограммы()", ""},
                          {"ПравоДоступа(\"Чтение\", \"А\")", "0"},
                          {"ОбработкаОжидания(\"Тик\")", "error:idle-processing-host-unavailable"},
                      });
}

TEST_F(CoreCatalogue, ObjectsOfTheLibrary) {
  expect_table(*this,
               {
                   {"ФС", "filesystem@filesystem"},
                   {"СоздатьОбъект(\"Файловая система\")", "filesystem@filesystem"},
                   {"ФС.ТекКаталог()", "D:\\Base\\"},
                   {"ФС.GetCurrentDirectory()", "D:\\Base\\"},
                   {"ФС.КопироватьФайл(\"a\", \"b\", 1)", "error:Закрыто"},
                   {"ФС.КопироватьФайл(\"a\", \"b\")", "error:arity-mismatch"},
                   {"ФС.СуществуетФайл(\"a\")", "error:capability-unavailable"},
                   {"СоздатьОбъект(\"MSXML2.XMLHTTP\")", "error:capability-unavailable"},
                   {"СоздатьОбъект(\"AddIn.V7HttpReader\")", "v7plus.http@v7plus-http/session"},
                   {"СоздатьОбъект(\"Text\")", "text@text/1"},
               });
  const SourceModuleProgram program(
      "Функция Проверка()\n"
      "  Т = СоздатьОбъект(\"Текст\");\n"
      "  Т.ДобавитьСтроку(\"первая\");\n"
      "  Т.AddLine(\"вторая\");\n"
      "  Т.ЗаменитьСтроку(1, \"1\");\n"
      "  Т.ВставитьСтроку(1, \"0\");\n"
      "  Т.УдалитьСтроку(3);\n"
      "  Возврат \"\" + Т.КоличествоСтрок() + Т.ПолучитьСтроку(1) + Т.ПолучитьСтроку(2);\n"
      "КонецФункции\n"
      "Функция Ошибка()\n"
      "  Т = СоздатьОбъект(\"Текст\");\n"
      "  Возврат Т.ПолучитьСтроку(1);\n"
      "КонецФункции\n");
  ExecutionOutcome outcome = program.run("Проверка", nullptr, nullptr, context.get());
  ASSERT_EQ(outcome.code, "ok");
  EXPECT_EQ(outcome.value.text(), "201");
  outcome = program.run("Ошибка", nullptr, nullptr, context.get());
  EXPECT_EQ(bare_code(outcome.code), "text-line-out-of-range");
}

}  // namespace
}  // namespace pelmora77::module

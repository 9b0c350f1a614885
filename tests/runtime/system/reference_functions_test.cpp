// The functions that reach documents and references, the period and accounting inputs, the
// registration journal and the script components, called from module text: their argument
// checks, the services they call, and the answers they give without those services.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/value/applied/value_date_number.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/runtime/runtime_responses.h"
#include "language/source/source_module_program.h"
#include "runtime/module/module_context.h"

namespace pelmora77::module {
namespace {

struct ReferenceCalls : ::testing::Test {
  std::string run(const std::string& body) {
    if (!context) context = std::make_unique<ModuleContext>(std::move(setup));
    const SourceModuleProgram program("Функция Проверка()\n" + body + "\nКонецФункции\n");
    const ExecutionOutcome outcome = program.run("Проверка", nullptr, nullptr, context.get());
    if (outcome.code != "ok") return "error:" + std::string(bare_code(outcome.code));
    value::V7Value restored;
    value::V7Date date;
    if (outcome.value.typed() && value::restore_v7_value(outcome.value, &restored) &&
        value::read_date_value(restored, date))
      return value::format_date_time(date);
    switch (outcome.value.kind()) {
      case runtime_kind::integer:
        return std::to_string(outcome.value.integer());
      case runtime_kind::text:
        return std::string(outcome.value.text());
      default:
        return "undefined";
    }
  }
  void expect(const std::vector<std::pair<std::string, std::string>>& calls) {
    for (const auto& [body, expected] : calls) EXPECT_EQ(run(body), expected) << body;
  }

  ModuleContextSetup setup;
  std::unique_ptr<ModuleContext> context;
};

// Document position texts: a marker, YYYYMMDD, a marker, the time in ten-thousandths of a second,
// the document number and three base-36 characters of its kind.
const std::string kNoDocument = "A20240315 3600000000000000035   ";
const std::string kDocument = "A20240315 3600000000000000035001";

TEST_F(ReferenceCalls, DocumentPositionSplitsIntoItsParts) {
  expect({
      {"Возврат РазобратьПозициюДокумента(\"" + kNoDocument + "\");", "15.03.24 10:00:00"},
      {"Д = 0; Ч = 0; М = 0; С = 0; Р = 0;\n"
       "SplitDocPosition(\"" +
           kNoDocument +
           "\", Д, Ч, М, С, Р);\n"
           "Возврат Строка(Д) + \"/\" + Ч + \"/\" + М + \"/\" + С;",
       "15.03.24/10/0/0"},
      {"Возврат РазобратьПозициюДокумента(\"A20240315 000000000000000003500\");",
       "error:document-position-invalid"},  // 31 characters
      {"Возврат РазобратьПозициюДокумента(\"A20240230 3600000000000000035   \");",
       "error:document-position-date-invalid"},
      {"Возврат РазобратьПозициюДокумента(\"A20240315 8640000000000000035   \");",
       "error:document-position-time-invalid"},
      {"Возврат РазобратьПозициюДокумента(\"A20240315 8639999990000000035   \");",
       "15.03.24 23:59:59"},
      {"Возврат РазобратьПозициюДокумента(\"A20240315 3600000002176782336   \");",
       "error:document-position-invalid"},
      {"Возврат РазобратьПозициюДокумента(5);", "error:document-position-required"},
      {"Возврат РазобратьПозициюДокумента(\"Ж20240315 3600000000000000035   \");",
       "error:document-position-invalid"},
      // A position that names a document needs its presentation.
      {"Возврат РазобратьПозициюДокумента(\"" + kDocument + "\");",
       "error:string-presentation-unavailable"},
  });
}

TEST_F(ReferenceCalls, TheValueResolverPresentsANamedDocument) {
  std::vector<std::u16string> asked;
  setup.environment.value_resolver = [&](const RuntimeValue& v) -> value::SharedV7Value {
    value::V7Value restored;
    if (!value::restore_v7_value(v, &restored) || !restored.has_reference) return nullptr;
    asked.push_back(restored.reference.storage);
    value::set_presentation_text(restored, u"Накладная 35");
    return value::make_shared_v7_value(restored);
  };
  EXPECT_EQ(run("Возврат РазобратьПозициюДокумента(\"" + kDocument + "\");"),
            "15.03.24 10:00:00 Накладная 35");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], u"dbf-id:30303030305A303031");
}

TEST_F(ReferenceCalls, ReferenceFunctionsWithoutTheirServices) {
  expect({
      {"Возврат НайтиПомеченныеНаУдаление(5);", "error:reference-list-required"},
      {"Возврат FindReferences(5, 1);", "error:reference-object-required"},
      {"Возврат НайтиСсылки(1);", "error:arity-mismatch"},
      {"Возврат УдалитьОбъекты(\"Справочник.Товары\", \"да\");",
       "error:reference-check-number-required"},
      {"Возврат УдалитьОбъекты(\"Справочник.Товары\");",
       "error:reference-search-service-unavailable"},
      {"Возврат DeleteObjects(\"Справочник.Товары\", 0);",
       "error:physical-delete-service-unavailable"},
      {"Возврат УдалитьОбъекты(7);", "error:reference-object-required"},
  });
}

TEST_F(ReferenceCalls, DeleteChecksReferencesFirst) {
  int searches = 0;
  int deletes = 0;
  bool referenced = false;
  std::vector<size_t> written_rows;
  setup.services.reference_search = [&](const RuntimeRequest&) {
    ++searches;
    RuntimeResponse found = make_value_response(RuntimeValue());
    if (referenced)
      found.out_arguments = {RuntimeValue::from_text("a"), RuntimeValue::from_text("b"),
                             RuntimeValue::from_text("c")};
    return found;
  };
  setup.services.physical_delete = [&](const RuntimeRequest& request) {
    deletes += static_cast<int>(request.arguments.size());
    return make_value_response(RuntimeValue());
  };
  setup.services.value_list_writer =
      [&](const RuntimeValue&, const std::vector<std::string>& columns,
          const std::vector<std::vector<RuntimeValue>>& rows, std::string&) {
        EXPECT_EQ(columns, (std::vector<std::string>{"Объект", "Ссылка", "Комментарий"}));
        written_rows.push_back(rows.size());
        return true;
      };
  EXPECT_EQ(run("Возврат УдалитьОбъекты(\"Справочник.Товары\");"), "1");
  referenced = true;
  EXPECT_EQ(run("Т = 0; Возврат УдалитьОбъекты(\"Документ.Счет\", 1, Т);"), "0");
  EXPECT_EQ(searches, 2);
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(written_rows, std::vector<size_t>{1});
}

TEST_F(ReferenceCalls, InputsCheckTheirArgumentsAndTheServiceAnswers) {
  RuntimeResponse period_answer;
  setup.services.period_input = [&](const RuntimeRequest&) { return period_answer; };
  setup.services.chart_of_accounts_input = [&](const RuntimeRequest&) {
    RuntimeResponse response = make_value_response(RuntimeValue::from_integer(1));
    response.out_arguments = {RuntimeValue::from_text("не план")};
    return response;
  };
  auto dated = [](uint16_t day) {
    value::V7Date date;
    date.year = 2024;
    date.month = 1;
    date.day = static_cast<uint8_t>(day);
    RuntimeValue v;
    value::retain_v7_value(value::make_date_value(date), &v);
    return v;
  };
  period_answer = make_value_response(RuntimeValue::from_integer(1));
  period_answer.out_arguments = {dated(1), dated(31)};
  expect({
      {"Н = '01.01.2024'; К = '31.01.2024'; Возврат ВвестиПериод(Н, К, \"Период\");", "1"},
      {"Возврат ВвестиПериод(1, '01.01.2024');", "error:input-period-begin-date-required"},
      {"Возврат ВвестиПериод('01.01.2024', \"x\");", "error:input-period-end-date-required"},
      {"Возврат InputPeriod('01.01.2024', '01.01.2024', 5);",
       "error:input-period-hint-string-required"},
      {"П = 0; Возврат ВвестиПланСчетов(П, \"План\");",
       "error:input-chart-of-accounts-result-type-invalid"},
      {"П = 0; Возврат ВвестиПланСчетов(П, 5);",
       "error:input-chart-of-accounts-hint-string-required"},
      {"В = 0; Возврат ВвестиВидСубконто(В, \"Вид\");", "error:capability-unavailable"},
      {"Возврат ЗаписьЖурналаРегистрации(\"А\");", "error:capability-unavailable"},
  });
  period_answer.out_arguments = {dated(1)};
  EXPECT_EQ(run("Н = '01.01.2024'; К = Н; Возврат ВвестиПериод(Н, К);"),
            "error:input-period-result-dates-missing");
  period_answer = make_value_response(RuntimeValue::from_integer(0));
  period_answer.out_arguments = {dated(1), std::nullopt};
  EXPECT_EQ(run("Н = '01.01.2024'; К = Н; Возврат ВвестиПериод(Н, К);"),
            "error:input-period-cancel-mutated");
}

TEST_F(ReferenceCalls, RegistrationJournalFillsItsDefaults) {
  std::vector<std::string> written;
  setup.services.registration_journal = [&](const RuntimeRequest& request) {
    for (size_t i = 0; i < 4; ++i) written.push_back(std::string(request.arguments[i].text()));
    return make_value_response(RuntimeValue());
  };
  expect({
      {"Возврат ЗаписьЖурналаРегистрации(\"Записано\", , , 12);", "undefined"},
      {"Возврат LogMessageWrite(5);", "error:registration-journal-comment-string-required"},
      {"Возврат ЗаписьЖурналаРегистрации(\"А\", 5);",
       "error:registration-journal-event-type-string-required"},
      {"Возврат ЗаписьЖурналаРегистрации(\"А\", \"Т\", 5);",
       "error:registration-journal-event-string-required"},
      {"Возврат ЗаписьЖурналаРегистрации(\"А\", \"Т\", \"С\", 1, '01.01.2024');",
       "error:registration-journal-category-invalid"},
  });
  EXPECT_EQ(written, (std::vector<std::string>{"Записано", "Дополнительные события",
                                               "Дополнительное событие", "12"}));
}

TEST_F(ReferenceCalls, ScriptComponentsAreKnownButUnavailable) {
  expect({
      {"Возврат СоздатьОбъект(\"MSScriptControl.ScriptControl\");", "error:capability-unavailable"},
      {"Возврат СоздатьОбъект(\"VBScript.RegExp.55\");", "error:capability-unavailable"},
  });
}

}  // namespace
}  // namespace pelmora77::module

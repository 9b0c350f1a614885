// A headless card over the demo receipt: the order of the opening events, a cancelled event that
// stops the open, a failed event that rolls the form and the module variables back, and the
// header fields and lines the events fill.
#include "forms/module/card_module_events.h"

#include <gtest/gtest.h>

#include "forms/module/card_module_runtime.h"
#include "forms/module/form_event_runner.h"
#include "tests/forms/module/card_test_fixture.h"

namespace pelmora77::forms {
namespace {

using module::RuntimeValue;

constexpr const char* kReceiptModule =
    "Перем Порядок, ВсегоСтрок;\n"
    "\n"
    "Процедура ВводНового(Копирование, Основание)\n"
    "  Порядок = Порядок + \"В\";\n"
    "  Склад = \"Основной\";\n"
    "  Контрагент = \"Поставщик\";\n"
    "  НоваяСтрока();\n"
    "  Товар = \"Гвозди\";\n"
    "  Количество = 2;\n"
    "  Цена = 10;\n"
    "  Сумма = Количество * Цена;\n"
    "  ВсегоСтрок = КоличествоСтрок();\n"
    "КонецПроцедуры\n"
    "\n"
    "Процедура ПриОткрытии()\n"
    "  Порядок = Порядок + \"О\";\n"
    "КонецПроцедуры\n"
    "\n"
    "Процедура Сломать()\n"
    "  Порядок = \"испорчен\";\n"
    "  Склад = \"Другой\";\n"
    "  НоваяСтрока();\n"
    "  Порядок = 1 / 0;\n"
    "КонецПроцедуры\n"
    "\n"
    "Порядок = \"\";\n";

const RuntimeValue& variable(ApplicationCardContext& card, const char* name) {
  return card.named_values.at(name);
}

std::string header_text(ApplicationCardContext& card, const char16_t* id) {
  CardField* field = card.find_header_field(field::LogicalFieldRef::attribute_field(id));
  return field ? std::string(field->value.text()) : std::string("<none>");
}

struct CardEvents : ::testing::Test {
  testing::DemoModel demo;
};

TEST_F(CardEvents, LogicalOpenRunsNewThenOpenAndFillsTheDocument) {
  auto card = demo.card("document", u"Приход", kReceiptModule);
  run_card_logical_open(*card);
  EXPECT_TRUE(card->open_succeeded) << card->last_event_code << " " << card->module_error_text;
  EXPECT_TRUE(card->published);
  EXPECT_FALSE(card->close_requested);
  EXPECT_EQ(variable(*card, "порядок").text(), "ВО");
  EXPECT_EQ(header_text(*card, u"П.Склад"), "Основной");
  EXPECT_EQ(header_text(*card, u"П.Контрагент"), "Поставщик");
  ASSERT_EQ(card->rows.size(), 1u);
  EXPECT_EQ(variable(*card, "всегострок").integer(), 1);
  const CardLine& line = card->rows[0];
  EXPECT_EQ(line.kind, "document-line");
  const auto cell = [&](const char16_t* id) {
    for (const CardField& f : line.fields) {
      if (f.field == field::LogicalFieldRef::attribute_field(id)) return f.value;
    }
    return RuntimeValue();
  };
  EXPECT_EQ(cell(u"П.Товар").text(), "Гвозди");
  EXPECT_EQ(cell(u"П.Количество").integer(), 2);
  EXPECT_EQ(cell(u"П.Сумма").integer(), 20);
  EXPECT_TRUE(card->status_line.empty());

  // A logical open runs once per card.
  run_card_logical_open(*card);
  EXPECT_EQ(variable(*card, "порядок").text(), "ВО");
}

TEST_F(CardEvents, ExistingObjectRunsOnlyTheOpenEvent) {
  auto card = demo.card("document", u"Приход", kReceiptModule, false);
  run_card_logical_open(*card);
  EXPECT_TRUE(card->open_succeeded);
  EXPECT_EQ(variable(*card, "порядок").text(), "О");
  EXPECT_TRUE(card->rows.empty());
  // The document's own object is the module's "Док".
  EXPECT_EQ(variable(*card, "док").value_kind(), value::kind::document_reference);
}

TEST_F(CardEvents, CancelledNewObjectEventClosesTheCardBeforeTheOpenEvent) {
  auto card = demo.card("document", u"Приход",
                        "Перем Порядок;\n"
                        "Процедура ВводНового(К, О)\n  Порядок = \"В\";\n  СтатусВозврата(0);\n"
                        "КонецПроцедуры\n"
                        "Процедура ПриОткрытии()\n  Порядок = Порядок + \"О\";\nКонецПроцедуры\n");
  run_card_logical_open(*card);
  EXPECT_TRUE(card->close_requested);
  EXPECT_FALSE(card->open_succeeded);
  EXPECT_TRUE(card->open_cancelled);
  EXPECT_EQ(variable(*card, "порядок").text(), "В");  // the open event did not run
  EXPECT_EQ(card->status_line,
            u"Действие отменено обработчиком ВводНового: form-event-action-cancelled");
}

TEST_F(CardEvents, FailedEventRollsTheFormAndModuleVariablesBack) {
  auto card = demo.card("document", u"Приход", kReceiptModule);
  run_card_logical_open(*card);
  ASSERT_TRUE(card->open_succeeded);
  EXPECT_FALSE(run_form_module_event(*card, 4, "Сломать", {}));
  EXPECT_EQ(variable(*card, "порядок").text(), "ВО");
  EXPECT_EQ(header_text(*card, u"П.Склад"), "Основной");
  EXPECT_EQ(card->rows.size(), 1u);
  EXPECT_FALSE(card->last_event_code.empty());
  EXPECT_EQ(card->status_line.rfind(u"Не выполнено: Сломать — ", 0), 0u);
}

TEST_F(CardEvents, ProceduresWithFewerParametersRunWithFewerArguments) {
  auto card = demo.card("document", u"Приход",
                        "Перем Вызовы, Выбор;\n"
                        "Процедура ВводНового()\n  Вызовы = 1;\nКонецПроцедуры\n"
                        "Процедура ОбработкаВыбораЗначения(Значение, Элемент)\n"
                        "  Выбор = Значение;\nКонецПроцедуры\n"
                        "Процедура Кнопка()\n  Вызовы = 2;\nКонецПроцедуры\n");
  run_card_logical_open(*card);
  EXPECT_TRUE(card->open_succeeded) << card->last_event_code;
  EXPECT_EQ(card->named_values.at("вызовы").integer(), 1);
  const std::vector<RuntimeValue> three = {
      RuntimeValue::from_integer(7), RuntimeValue::from_integer(8), RuntimeValue::from_integer(9)};
  EXPECT_TRUE(run_form_module_event(*card, 5, "ОбработкаВыбораЗначения", three));
  EXPECT_EQ(card->named_values.at("выбор").integer(), 7);
  // Other events drop arguments only from fewer than three.
  EXPECT_FALSE(run_form_module_event(*card, 4, "Кнопка", three));
  EXPECT_EQ(card->last_event_code.rfind("parameters-mismatch", 0), 0u) << card->last_event_code;
}

TEST_F(CardEvents, ExpressionsCallOnlyExportedProceduresOfTheModule) {
  auto card = demo.card("document", u"Приход",
                        "Функция Удвоить(Х) Экспорт\n  Возврат Х * 2;\nКонецФункции\n"
                        "Функция Скрытая()\n  Возврат 1;\nКонецФункции\n"
                        "Функция Сломанная() Экспорт\n  Возврат 1 / 0;\nКонецФункции\n");
  ASSERT_TRUE(create_card_context(*card, "ПриОткрытии", {}));
  module::ExecutionOutcome failure;
  EXPECT_EQ(call_card_procedure_for_expression(card.get(), &failure, "Удвоить",
                                               {RuntimeValue::from_integer(21)})
                .value.integer(),
            42);
  EXPECT_EQ(call_card_procedure_for_expression(card.get(), &failure, "Скрытая", {}).code,
            "procedure-not-found");
  EXPECT_EQ(call_card_procedure_for_expression(nullptr, &failure, "Удвоить", {}).code,
            "procedure-not-found");
  EXPECT_TRUE(failure.code.empty() || failure.code == "ok");
  const module::ExecutionOutcome broken =
      call_card_procedure_for_expression(card.get(), &failure, "Сломанная", {});
  EXPECT_NE(broken.code, "ok");
  EXPECT_EQ(failure.code, broken.code);
}

TEST_F(CardEvents, CardsWithoutModuleOrWithBorrowedModuleRunNothing) {
  auto plain = demo.card("document", u"Приход", "");
  EXPECT_TRUE(create_card_context(*plain, "ПриОткрытии", {}));
  EXPECT_EQ(plain->events_counter, 0u);

  auto borrowed = demo.card("catalog", u"Товары",
                            "Перем Х;\nПроцедура ПриОткрытии()\n  Х = 1;\nКонецПроцедуры\n"
                            "Процедура ПриНачалеВыбораЗначения()\n  Х = 2;\nКонецПроцедуры\n");
  borrowed->borrowed_module = true;
  EXPECT_TRUE(create_card_context(*borrowed, "ПриОткрытии", {}));
  EXPECT_EQ(borrowed->events_counter, 0u);
  EXPECT_TRUE(create_card_context(*borrowed, "ПриНачалеВыбораЗначения", {}));
  EXPECT_EQ(borrowed->named_values.at("х").integer(), 2);
}

TEST_F(CardEvents, ReportOpenEventGetsItsModeArgument) {
  auto report =
      demo.card("report", u"Остатки",
                "Перем Режим;\nПроцедура ПриОткрытии(Р)\n  Режим = Р;\nКонецПроцедуры\n", false);
  EXPECT_TRUE(run_form_module_event(*report, 0, "ПриОткрытии", {}));
  EXPECT_EQ(report->named_values.at("режим").integer(), 0);
  EXPECT_TRUE(run_form_module_event(*report, 0, "ПриОткрытии", {RuntimeValue::from_integer(7)}));
  EXPECT_EQ(report->named_values.at("режим").integer(), 7);
}

TEST_F(CardEvents, RowEndEventIgnoresTheReturnStatusAndMissingProceduresSucceed) {
  auto card = demo.card("document", u"Приход",
                        "Процедура ПриОкончанииРедактированияСтроки()\n  СтатусВозврата(0);\n"
                        "КонецПроцедуры\n");
  application::FormEventDispatchResult result;
  EXPECT_TRUE(run_form_module_event(*card, 9, "ПриОкончанииРедактированияСтроки", {}, &result));
  EXPECT_TRUE(result.proceed);
  EXPECT_TRUE(result.cancel_requested);
  EXPECT_TRUE(run_form_module_event(*card, 6, "ПриВыбореЗакладки", {}));
}

TEST_F(CardEvents, ModuleInitializerFailureKeepsTheErrorAndRunsNothing) {
  auto card =
      demo.card("document", u"Приход",
                "Перем Х;\nПроцедура ПриОткрытии()\n  Х = 1;\nКонецПроцедуры\nХ = 1 / 0;\n");
  std::string error;
  EXPECT_FALSE(create_card_context(*card, "ПриОткрытии", {}, nullptr, nullptr, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(card->module_error_text, error);
  EXPECT_FALSE(card->initializer_done);
}

TEST_F(CardEvents, QueryParametersComeFromFieldsThenModuleVariables) {
  auto card = demo.card("document", u"Приход", kReceiptModule);
  run_card_logical_open(*card);
  const QueryParameterResolution warehouse = resolve_card_query_parameter(*card, u"Склад");
  EXPECT_TRUE(warehouse.found);
  EXPECT_EQ(warehouse.source, "form-card-value");
  EXPECT_EQ(warehouse.value.text(), "Основной");
  const QueryParameterResolution order = resolve_card_query_parameter(*card, u"Порядок");
  EXPECT_EQ(order.source, "module-variable");
  EXPECT_FALSE(resolve_card_query_parameter(*card, u"Нет").found);
  EXPECT_TRUE(set_form_module_variable(*card, u"Новая", RuntimeValue::from_integer(3)) ||
              card->ir_program != nullptr);
}

}  // namespace
}  // namespace pelmora77::forms

// The card's module runtime: construction once per card, the object value and "Док", the name
// sets and the cached binding of header attributes, columns and standard names, the routing of
// line members that holds only for document cards, and the pending line.
#include "forms/module/card_module_runtime.h"

#include <gtest/gtest.h>

#include "core/value/applied/v7_value.h"
#include "core/value/bridge/value_bridge.h"
#include "forms/module/card_document_rows.h"
#include "forms/module/card_support.h"
#include "tests/forms/module/card_test_fixture.h"

namespace pelmora77::forms {
namespace {

using module::RuntimeRequest;
using module::RuntimeValue;

struct CardRuntime : ::testing::Test {
  testing::DemoModel demo;
};

RuntimeRequest read_request(std::string name) {
  RuntimeRequest request;
  request.name = std::move(name);
  return request;
}

TEST_F(CardRuntime, ConstructionRunsOncePerCardWithConsecutiveFormPaths) {
  auto first = demo.card("document", u"Приход", "Перем А;", false);
  auto second = demo.card("catalog", u"Товары", "Перем А;", false);
  construct_card_module_runtime(*first);
  const std::shared_ptr<CardModuleRuntime> runtime = first->runtime;
  construct_card_module_runtime(*first);
  EXPECT_EQ(first->runtime, runtime);
  construct_card_module_runtime(*second);
  ASSERT_EQ(first->form_path.rfind("form:", 0), 0u);
  const uint64_t a = std::stoull(first->form_path.substr(5));
  const uint64_t b = std::stoull(second->form_path.substr(5));
  EXPECT_EQ(b, a + 1);
  // A document card with a module exposes its object as "Док"; a catalog card does not.
  ASSERT_EQ(first->named_values.count("док"), 1u);
  EXPECT_EQ(first->named_values.at("док").value_kind(), value::kind::document_reference);
  EXPECT_EQ(second->named_values.count("док"), 0u);
  EXPECT_EQ(card_module_key(*first), "document:     7   :Приход");
  EXPECT_EQ(card_object_value(*demo.card("document", u"Приход", "")).kind(),
            module::runtime_kind::none);
}

TEST_F(CardRuntime, NameSetsFollowTheObjectKind) {
  auto document = demo.card("document", u"Приход", "Перем Итого, Всего;\n");
  construct_card_module_runtime(*document);
  const CardModuleRuntime& runtime = *document->runtime;
  for (const char* name : {"номер", "номердок", "дата", "датадок", "времядок", "склад"})
    EXPECT_EQ(runtime.header_names().count(name), 1u) << name;
  for (const char* name : {"товар", "количество", "цена", "сумма"})
    EXPECT_EQ(runtime.table_column_names().count(name), 1u) << name;
  EXPECT_EQ(runtime.module_variable_names().count("итого"), 1u);
  EXPECT_EQ(runtime.header_names().count("наименование"), 0u);

  auto catalog = demo.card("catalog", u"Товары", "");
  construct_card_module_runtime(*catalog);
  EXPECT_EQ(catalog->runtime->header_names().count("наименование"), 1u);
  EXPECT_EQ(catalog->runtime->header_names().count("цена"), 1u);
  EXPECT_TRUE(catalog->runtime->table_column_names().empty());
}

TEST_F(CardRuntime, BindingResolvesOnceAndServesEveryLetterCase) {
  auto card = demo.card("document", u"Приход", "");
  construct_card_module_runtime(*card);
  CardModuleRuntime& runtime = *card->runtime;
  const card_field_binding& warehouse = runtime.resolve_card_field_binding("Склад");
  ASSERT_TRUE(warehouse.bound());
  EXPECT_EQ(*warehouse.field, field::LogicalFieldRef::attribute_field(u"П.Склад"));
  const size_t cached = runtime.binding_cache_size();
  EXPECT_EQ(&runtime.resolve_card_field_binding("СКЛАД"), &warehouse);
  EXPECT_EQ(runtime.binding_cache_size(), cached);
  const card_field_binding& column = runtime.resolve_card_field_binding("количество");
  ASSERT_TRUE(column.bound());
  EXPECT_TRUE(column.attribute->table_part);
  // A standard name binds to its standard field without an attribute behind it.
  const card_field_binding& number = runtime.resolve_card_field_binding("НомерДок");
  ASSERT_TRUE(number.field.has_value());
  EXPECT_EQ(number.field->kind, field::form::standard);
  EXPECT_FALSE(number.bound());
  // "Время" of a document stays unbound for the time-of-day member; a miss is cached too.
  EXPECT_FALSE(runtime.resolve_card_field_binding("Время").field.has_value());
  EXPECT_FALSE(runtime.resolve_card_field_binding("Нет").field.has_value());
  EXPECT_EQ(runtime.binding_cache_size(), cached + 4);
}

TEST_F(CardRuntime, AmbiguousCodeNamesBindNothing) {
  demo.model->objects[0].attributes.push_back(
      testing::attribute(u"П.Склад2", u"склад", u"S", false));
  demo.universe->rebind_model(demo.model.get());
  auto card = demo.card("document", u"Приход", "");
  construct_card_module_runtime(*card);
  EXPECT_FALSE(card->runtime->resolve_card_field_binding("Склад").field.has_value());
}

TEST_F(CardRuntime, TimeIsBoundWhenTheDocumentHasSuchAnAttribute) {
  demo.model->objects[0].attributes.push_back(
      testing::attribute(u"П.Время", u"Время", u"S", false));
  demo.universe->rebind_model(demo.model.get());
  auto card = demo.card("document", u"Приход", "");
  construct_card_module_runtime(*card);
  EXPECT_TRUE(card->runtime->resolve_card_field_binding("Время").bound());
}

TEST_F(CardRuntime, LineMembersAreRoutedOnlyForDocumentCards) {
  auto document = demo.card("document", u"Приход", "");
  auto catalog = demo.card("catalog", u"Товары", "");
  construct_card_module_runtime(*document);
  construct_card_module_runtime(*catalog);
  document->table_controls.push_back({u"Табличная_Часть", u"ТЧ"});
  struct Case {
    const char* name;
    bool document;
  };
  const Case cases[] = {{"ВыбратьСтроки", true}, {"SELECTLINES", true}, {"количествострок", true},
                        {"Товар", true},         {"Склад", true},       {"ТЧ", true},
                        {"т ч", true},           {"Прочее", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(is_card_document_table_request(*document->runtime, read_request(c.name)), c.document)
        << c.name;
    EXPECT_FALSE(is_card_document_table_request(*catalog->runtime, read_request(c.name))) << c.name;
  }
  RuntimeRequest create = read_request("ВыбратьСтроки");
  create.kind = module::request_kind::create_object;
  EXPECT_FALSE(is_card_document_table_request(*document->runtime, create));
}

TEST_F(CardRuntime, PendingLinesAreNumberedAndReplaced) {
  auto card = demo.card("document", u"Приход", "");
  construct_card_module_runtime(*card);
  CardModuleRuntime& runtime = *card->runtime;
  CardLine* first = ensure_pending_document_line(runtime);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->identity, "ui-pending-line:1");
  EXPECT_EQ(first->fields.size(), 4u);  // the four columns, empty
  EXPECT_EQ(ensure_pending_document_line(runtime), first) << "kept while selected";
  card->selected_line_identity.clear();
  CardLine* second = ensure_pending_document_line(runtime);
  EXPECT_EQ(second->identity, "ui-pending-line:2");
  EXPECT_EQ(card->selected_line_identity, "ui-pending-line:2");
  EXPECT_FALSE(runtime.current_row_valid);

  // A current line wins over a new pending line.
  card->rows.push_back({"line:9", "document-line", u"Приход", {}});
  card->current_row_key = "line:9";
  card->selected_line_identity = "line:9";
  EXPECT_EQ(ensure_pending_document_line(runtime), &card->rows[0]);

  auto unknown = demo.card("document", u"Нет", "");
  construct_card_module_runtime(*unknown);
  EXPECT_EQ(ensure_pending_document_line(*unknown->runtime), nullptr);
}

TEST_F(CardRuntime, ColumnAccessWithoutACurrentLineUsesThePendingLine) {
  auto card = demo.card("document", u"Приход", "");
  construct_card_module_runtime(*card);
  CardModuleRuntime& runtime = *card->runtime;
  RuntimeRequest assign = read_request("Количество");
  assign.member = "__set";
  assign.arguments = {RuntimeValue::from_integer(5)};
  module::RuntimeResponse response;
  runtime.call(response, assign);
  ASSERT_TRUE(response.ok) << response.code;
  ASSERT_TRUE(card->pending_line_present);
  runtime.call(response, read_request("количество"));
  EXPECT_EQ(response.value.integer(), 5);
  EXPECT_TRUE(card->rows.empty()) << "the line exists only in the form";
}

TEST(CardDocumentRows, BoundedIntegerArguments) {
  struct Case {
    RuntimeValue value;
    bool accepted;
    int64_t number;
  };
  value::V7Value number;
  number.kind = value::kind::number;
  const auto make_number = [&number](const char16_t* text) {
    number.number = text;
    RuntimeValue out;
    EXPECT_TRUE(value::retain_v7_value(number, &out));
    return out;
  };
  const Case cases[] = {{RuntimeValue::from_integer(23), true, 23},
                        {make_number(u"23"), true, 23},
                        {RuntimeValue::from_integer(24), false, 0},
                        {RuntimeValue::from_integer(-1), false, 0},
                        {make_number(u"1.5"), false, 0},
                        {make_number(u"-1"), false, 0},
                        {make_number(u"99999999999999999999"), false, 0},
                        {RuntimeValue::from_text("23"), false, 0}};
  for (const Case& c : cases) {
    int64_t out = -7;
    EXPECT_EQ(read_bounded_integer_argument(c.value, 23, out), c.accepted);
    EXPECT_EQ(out, c.accepted ? c.number : -7);
  }
}

TEST(CardDocumentRows, TableNamesWithUnderscoreMatchOnlyExactly) {
  struct Case {
    std::u16string given;
    std::u16string actual;
    bool same;
  };
  const Case cases[] = {{u"Количество", u"КОЛИЧЕСТВО", true},
                        {u"Цена Закупки", u"ЦенаЗакупки", true},
                        {u"Цена-Закупки", u"ЦенаЗакупки", true},
                        {u"Цена_Закупки", u"Цена_Закупки", true},
                        {u"цена_закупки", u"Цена_Закупки", false},
                        {u"ЦенаЗакупки", u"Цена_Закупки", false},
                        {u"", u"Товар", false}};
  for (const Case& c : cases) EXPECT_EQ(same_table_name(c.given, c.actual), c.same);
}

TEST_F(CardRuntime, ActionChecksAnswerTrueForAnythingButAKnownProcedure) {
  auto card = demo.card("document", u"Приход", "Перем А;");
  EXPECT_TRUE(card_action_procedure_check(*card, u"Сумма = 1"));
  EXPECT_TRUE(card_action_procedure_check(*card, u"#Закрыть"));
  EXPECT_TRUE(card_action_procedure_check(*card, u"Нет(1)"));
  construct_card_module_runtime(*card);
  ASSERT_TRUE(card->runtime->host_callbacks().action_procedure_check);
  EXPECT_TRUE(card->runtime->host_callbacks().action_procedure_check(u"Нет()"));
  // Without a module and an application state the card binds no check.
  auto plain = demo.card("document", u"Приход", "");
  construct_card_module_runtime(*plain);
  EXPECT_FALSE(plain->runtime->host_callbacks().action_procedure_check);
}

}  // namespace
}  // namespace pelmora77::forms

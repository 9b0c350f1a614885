#include "data/dbf/reads/journal_filter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pelmora77::journal_filter {
namespace {

application::MetadataParameter attribute(std::u16string id, std::u16string name,
                                         std::u16string type_code, std::u16string kind = {},
                                         std::u16string target = {}) {
  application::MetadataParameter made;
  made.id = std::move(id);
  made.name = std::move(name);
  made.type_code = std::move(type_code);
  made.reference_kind = std::move(kind);
  made.reference_target = std::move(target);
  return made;
}

application::MetadataObject document(std::u16string id, std::u16string name,
                                     std::vector<application::MetadataParameter> attributes) {
  application::MetadataObject made;
  made.kind = u"document";
  made.id = std::move(id);
  made.name = std::move(name);
  made.attributes = std::move(attributes);
  return made;
}

// A journal of a receipt and a sale: both have "Сумма" and "Склад" under different ids, so the
// documents disagree on them, a unit "Единица" of the enumeration "Единицы" behind the column
// "Ед" (mapped to the receipt's), and a common attribute "Автор"; the criterion "Поставщик" points
// at the receipt's counterparty.
application::ApplicationModel journal_model() {
  application::ApplicationModel model;
  model.objects = {
      document(u"50", u"Приход",
               {attribute(u"51", u"Сумма", u"N"), attribute(u"52", u"Контрагент", u"B", u"catalog"),
                attribute(u"53", u"Единица", u"E", u"Перечисление", u"Единицы"),
                attribute(u"54", u"Склад", u"B", u"Справочник", u"Склады")}),
      document(u"60", u"Расход",
               {attribute(u"61", u"Сумма", u"N"),
                attribute(u"63", u"Единица", u"E", u"Перечисление", u"Единицы"),
                attribute(u"64", u"Склад", u"B", u"Справочник", u"Склады")}),
      document(u"90", u"Чужой", {attribute(u"91", u"Сумма", u"N")}),
  };
  application::JournalDefinition journal;
  journal.name = u"Основной";
  journal.member_document_ids = {u"50", u"60"};
  application::JournalColumnDefinition unit;
  unit.id = u"70";
  unit.name = u"Ед";
  unit.sources = {{u"50", u"53", {}, {}, {}}};
  journal.columns.push_back(unit);
  model.journals.push_back(journal);
  model.common_attributes.push_back(attribute(u"80", u"Автор", u"S"));
  application::SelectionCriterionDefinition supplier;
  supplier.id = u"85";
  supplier.name = u"Поставщик";
  supplier.references = {{u"Документ.Приход.Контрагент", u"52", {}}};
  model.selection_criteria.push_back(supplier);
  return model;
}

module::RuntimeValue typed_value(value::V7Value typed) {
  module::RuntimeValue value;
  value.set_typed(value::make_shared_v7_value(typed));
  return value;
}

value::V7Value unit_value(std::u16string logical) {
  value::V7Value unit;
  unit.kind = value::kind::enumeration;
  unit.has_reference = true;
  unit.reference.object_kind = u"enumeration";
  unit.reference.metadata = u"Единицы";
  unit.reference.logical = std::move(logical);
  return unit;
}

TEST(JournalFilterFields, NamesResolveThroughCriteriaCommonAttributesColumnsAndDocuments) {
  const application::ApplicationModel model = journal_model();
  struct Case {
    std::u16string name;
    std::u16string field;  // empty: no result
  };
  const Case cases[] = {
      {u"поставщик", u"85"},   // a criterion, in any letter case
      {u"АВТОР", u"80"},       // a common attribute, also without the journal
      {u"ед", u"70"},          // a column
      {u"контрагент", u"52"},  // an attribute of one document of the journal
      {u"Сумма", u""},         // the two documents' ids 51 and 61 disagree
      {u"Склад", u""},         // so do 54 and 64
      {u"Нет такого", u""},
  };
  for (const Case& c : cases) {
    const auto found = resolve_journal_field(&model, u"Основной", c.name);
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    if (c.field.empty()) {
      EXPECT_FALSE(found.has_value());
      continue;
    }
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->field, field::LogicalFieldRef::attribute_field(c.field));
    EXPECT_NE(found->definition, nullptr);
  }
  EXPECT_TRUE(resolve_journal_field(&model, u"Другой", u"Автор").has_value());
  EXPECT_FALSE(resolve_journal_field(&model, u"Другой", u"Ед").has_value());
  EXPECT_FALSE(resolve_journal_field(nullptr, u"Основной", u"Автор").has_value());

  const auto by_unit =
      resolve_journal_field_by_enumeration(&model, u"Основной", typed_value(unit_value(u"11")));
  ASSERT_TRUE(by_unit.has_value());
  EXPECT_EQ(by_unit->field.name, u"70");

  EXPECT_TRUE(names_equal_folded(u"ёлка", u"ЁЛКА"));
  EXPECT_FALSE(names_equal_folded(u"Елка", u"Ёлка"));
  EXPECT_FALSE(document_matches_qualified_name(u"Документ.", model.objects[0]));
  EXPECT_TRUE(document_matches_qualified_name(u"Документ.приход", model.objects[0]));
}

TEST(JournalFilterState, ConditionsOnePerFieldDocumentKindsAndTheCurrentFilter) {
  const application::ApplicationModel model = journal_model();
  const auto state = make_journal_filter_state(&model, u"Основной");
  value::V7Value text;
  text.kind = value::kind::string;
  text.text = u"Петрова";
  EXPECT_EQ(set_filter(*state, u"Автор", typed_value(text)).code, "ok");
  text.text = u"Иванов";
  const CommandResult again = set_filter(*state, u"Автор", typed_value(text));
  ASSERT_TRUE(again.ok);
  ASSERT_TRUE(again.previous_condition.has_value());
  EXPECT_EQ(again.previous_condition->typed->text, u"Петрова");
  ASSERT_EQ(state->conditions.size(), 1u);

  // An undefined value with a document kind's name filters by kind.
  EXPECT_EQ(set_filter(*state, u"РАСХОД", module::RuntimeValue()).code, "ok");
  ASSERT_EQ(state->conditions.size(), 2u);
  EXPECT_EQ(state->conditions[1].field, field::LogicalFieldRef::standard_field(10));
  EXPECT_EQ(state->conditions[1].value_text, u"60");
  EXPECT_FALSE(state->conditions[1].typed.has_value());
  ASSERT_TRUE(state->current_filter.has_value());
  EXPECT_EQ(state->current_filter->first, u"РАСХОД");

  // A run-time integer becomes a number for a number attribute; an undefined value does not.
  EXPECT_EQ(set_filter(*state, u"Ед", typed_value(unit_value(u"12"))).code, "ok");
  const CommandResult mismatch = set_filter(*state, u"Чужой", module::RuntimeValue());
  EXPECT_EQ(mismatch.code, "journal-filter-field-unresolved");
  const auto criterion = make_journal_filter_state(&model, u"Основной");
  const CommandResult wrong = set_filter(*criterion, u"Поставщик", module::RuntimeValue());
  EXPECT_EQ(wrong.code,
            "journal-filter-value-type-mismatch;field-id=52;expected-reference-id=;runtime-kind=0");
  EXPECT_TRUE(criterion->conditions.empty());

  const std::vector<data::ListFilterEntry> all =
      effective_conditions(*state, {data::ListFilterEntry{}});
  EXPECT_EQ(all.size(), 4u);
  EXPECT_FALSE(all[0].field.has_value());

  EXPECT_EQ(set_filter(*state, u"", module::RuntimeValue()).code, "ok");
  EXPECT_TRUE(state->conditions.empty());
  EXPECT_FALSE(state->current_filter.has_value());
}

TEST(JournalFilterState, ValuesConvertByTheAttributesType) {
  const application::MetadataParameter number = attribute(u"1", u"Сумма", u"N");
  const auto minus_five = convert_by_attribute(&number, module::RuntimeValue::from_integer(-5));
  ASSERT_TRUE(minus_five.has_value());
  EXPECT_EQ(minus_five->kind, value::kind::number);
  EXPECT_EQ(minus_five->number, u"-5");
  EXPECT_FALSE(convert_by_attribute(&number, module::RuntimeValue::from_text("5")).has_value());
  const application::MetadataParameter flag = attribute(u"2", u"Флаг", u"Булево");
  EXPECT_TRUE(convert_by_attribute(&flag, module::RuntimeValue::from_boolean(true))->boolean);
  const application::MetadataParameter unit =
      attribute(u"3", u"Единица", u"E", u"enumeration", u"Единицы");
  EXPECT_TRUE(convert_by_attribute(&unit, typed_value(unit_value(u"11"))).has_value());
  value::V7Value other = unit_value(u"11");
  other.reference.metadata = u"Валюты";
  EXPECT_FALSE(convert_by_attribute(&unit, typed_value(other)).has_value());

  // Hooks come first: a resolve hook without a field leaves the built-in path.
  const application::ApplicationModel model = journal_model();
  FilterHooks hooks;
  hooks.resolve = [](const std::u16string&) { return ResolveResult{true, {}, std::nullopt}; };
  const auto hooked = make_journal_filter_state(&model, u"Основной", hooks);
  EXPECT_EQ(set_filter(*hooked, u"Расход", module::RuntimeValue()).code, "ok");
  hooks.resolve = [](const std::u16string&) {
    return ResolveResult{true, {}, field::LogicalFieldRef::attribute_field(u"99")};
  };
  const auto no_converter = make_journal_filter_state(&model, u"Основной", hooks);
  EXPECT_EQ(set_filter(*no_converter, u"x", module::RuntimeValue()).code,
            "journal-filter-value-converter-unavailable");
  EXPECT_EQ(to_ascii_lossy(u"id-Ж1"), "id-?1");
}

TEST(JournalFilterState, KindsOfSelection) {
  const auto state = make_journal_filter_state(nullptr, u"Основной");
  EXPECT_TRUE(kinds_of_selection_allows(*state, {u"Приход"}, false));
  EXPECT_EQ(set_kinds_of_selection(*state, u" Приход ,\tрасход ").previous_kinds, u"");
  EXPECT_TRUE(kinds_of_selection_allows(*state, {u"50", u"РАСХОД"}, true));
  EXPECT_FALSE(kinds_of_selection_allows(*state, {u"Возврат"}, true));
  EXPECT_FALSE(kinds_of_selection_allows(*state, {u"Приход"}, false));
  EXPECT_EQ(set_kinds_of_selection(*state, u" * ").previous_kinds, u" Приход ,\tрасход ");
  EXPECT_TRUE(kinds_of_selection_allows(*state, {u"Возврат"}, true));
  EXPECT_EQ(trim_blank_characters(u"\r\n x \t"), u"x");
}

}  // namespace
}  // namespace pelmora77::journal_filter

#include "data/dbf/reads/journal_filter.h"

#include <gtest/gtest.h>

#include <functional>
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

TEST(JournalBookmark, BuiltInFieldsAndTheEffectiveConditions) {
  const application::ApplicationModel model = journal_model();
  const auto state = make_journal_filter_state(&model, u"Основной");
  value::V7Value text;
  text.kind = value::kind::string;
  text.text = u"Петрова";
  ASSERT_TRUE(set_filter(*state, u"Автор", typed_value(text)).ok);

  // Without hooks the given value is the one tab; an enumeration value whose name resolves to
  // nothing still finds the column its enumeration types.
  const CommandResult first =
      set_bookmark(*state, u"Нет такого", true, false, typed_value(unit_value(u"11")));
  ASSERT_EQ(first.code, "ok");
  EXPECT_FALSE(first.previous_bookmark.has_value());
  ASSERT_TRUE(state->bookmark.has_value());
  EXPECT_EQ(state->bookmark->field, field::LogicalFieldRef::attribute_field(u"70"));
  EXPECT_TRUE(state->bookmark->has_current);
  EXPECT_TRUE(state->bookmark->enumeration_flag);
  EXPECT_TRUE(state->bookmark->values.empty());
  std::vector<data::ListFilterEntry> all = effective_conditions(*state, {});
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].field, field::LogicalFieldRef::attribute_field(u"70"));
  ASSERT_TRUE(all[1].typed.has_value());
  EXPECT_EQ(all[1].typed->reference.logical, u"11");

  // A value the field cannot hold changes nothing.
  EXPECT_EQ(set_bookmark(*state, u"Ед", false, false, module::RuntimeValue::from_text("x")).code,
            "journal-bookmark-value-type-mismatch");
  EXPECT_EQ(set_bookmark(*state, u"Нет такого", false, false, module::RuntimeValue()).code,
            "journal-bookmark-field-unresolved");
  EXPECT_EQ(state->bookmark->name, u"Нет такого");

  // An empty name removes the bookmark, hands it back and leaves the filter's conditions.
  const CommandResult removed = set_bookmark(*state, u"", false, false, module::RuntimeValue());
  ASSERT_TRUE(removed.ok);
  ASSERT_TRUE(removed.previous_bookmark.has_value());
  EXPECT_EQ(removed.previous_bookmark->name, u"Нет такого");
  EXPECT_FALSE(state->bookmark.has_value());
  EXPECT_EQ(effective_conditions(*state, {}).size(), 1u);
  // Clearing the filter leaves a bookmark alone.
  ASSERT_TRUE(set_bookmark(*state, u"Ед", false, false, typed_value(unit_value(u"12"))).ok);
  ASSERT_TRUE(set_filter(*state, u"", module::RuntimeValue()).ok);
  EXPECT_TRUE(state->bookmark.has_value());
  EXPECT_EQ(effective_conditions(*state, {}).size(), 1u);
}

TEST(JournalBookmark, HooksListTheTabsAndConvertTheCurrentValue) {
  const application::ApplicationModel model = journal_model();
  const field::LogicalFieldRef hooked_field = field::LogicalFieldRef::attribute_field(u"99");
  std::vector<std::pair<field::LogicalFieldRef, bool>> asked;
  std::vector<module::RuntimeValue> tabs = {module::RuntimeValue::from_integer(1),
                                            module::RuntimeValue::from_integer(2)};
  FilterHooks hooks;
  hooks.resolve = [&](const std::u16string& name) {
    if (name == u"ошибка") return ResolveResult{false, {}, std::nullopt};
    if (name == u"Ед") return ResolveResult{true, {}, std::nullopt};  // the built-in field
    return ResolveResult{true, {}, hooked_field};
  };
  hooks.enumerate_bookmark_values = [&](const field::LogicalFieldRef& field, bool flag) {
    asked.emplace_back(field, flag);
    return BookmarkValuesResult{true, {}, tabs};
  };
  hooks.convert = [](const field::LogicalFieldRef&, const module::RuntimeValue& value) {
    value::V7Value number;
    number.kind = value::kind::number;
    number.number = std::u16string(1, static_cast<char16_t>(u'0' + value.integer()));
    return ConvertResult{value.kind() == module::runtime_kind::integer, "", number};
  };
  const auto state = make_journal_filter_state(&model, u"Основной", hooks);

  // Not asked for the given value: the first tab is current.
  ASSERT_TRUE(set_bookmark(*state, u"Склад", true, false, module::RuntimeValue()).ok);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, hooked_field);
  EXPECT_TRUE(asked[0].second);
  EXPECT_EQ(state->bookmark->values.size(), 2u);
  EXPECT_EQ(state->bookmark->current_value.integer(), 1);
  EXPECT_EQ(state->bookmark->condition.typed->number, u"1");
  // The given value is current even when no tab shows it.
  const CommandResult given =
      set_bookmark(*state, u"Склад", false, true, module::RuntimeValue::from_integer(7));
  ASSERT_TRUE(given.ok);
  EXPECT_EQ(given.previous_bookmark->current_value.integer(), 1);
  EXPECT_EQ(state->bookmark->condition.typed->number, u"7");
  // The built-in field through the enumerator and the convert hook.
  ASSERT_TRUE(set_bookmark(*state, u"Ед", false, false, module::RuntimeValue()).ok);
  EXPECT_EQ(asked.back().first, field::LogicalFieldRef::attribute_field(u"70"));
  EXPECT_EQ(state->bookmark->condition.typed->number, u"1");

  // No tabs and no given value: stored without a current value, outside the conditions.
  tabs.clear();
  ASSERT_TRUE(set_bookmark(*state, u"Склад", false, false, module::RuntimeValue()).ok);
  EXPECT_FALSE(state->bookmark->has_current);
  EXPECT_TRUE(effective_conditions(*state, {}).empty());

  struct Case {
    const char* what;
    std::function<void(FilterHooks&)> change;
    std::u16string name;
    bool use_given;
    std::string code;
  };
  const module::RuntimeValue text = module::RuntimeValue::from_text("x");
  const Case cases[] = {
      {"resolve hook without its own text", [](FilterHooks&) {}, u"ошибка", false,
       "journal-bookmark-field-resolve-failed"},
      {"no enumerator", [](FilterHooks& h) { h.enumerate_bookmark_values = nullptr; }, u"Склад",
       false, "journal-bookmark-enumerator-unavailable"},
      {"enumerator fails with its text",
       [](FilterHooks& h) {
         h.enumerate_bookmark_values = [](const field::LogicalFieldRef&, bool) {
           return BookmarkValuesResult{false, "tabs-broken", {}};
         };
       },
       u"Склад", false, "tabs-broken"},
      {"no converter", [](FilterHooks& h) { h.convert = nullptr; }, u"Склад", true,
       "journal-bookmark-value-converter-unavailable"},
      {"converter refuses", [](FilterHooks&) {}, u"Склад", true,
       "journal-bookmark-value-convert-failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto fresh = make_journal_filter_state(&model, u"Основной", hooks);
    ASSERT_TRUE(
        set_bookmark(*fresh, u"Склад", false, true, module::RuntimeValue::from_integer(3)).ok);
    c.change(*fresh->hooks);
    const CommandResult failed = set_bookmark(*fresh, c.name, false, c.use_given, text);
    EXPECT_EQ(failed.code, c.code);
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.previous_bookmark.has_value());
    EXPECT_EQ(fresh->bookmark->condition.typed->number, u"3");  // unchanged
  }
}

TEST(JournalBookmark, ListMethodArguments) {
  const application::ApplicationModel model = journal_model();
  const auto state = make_journal_filter_state(&model, u"Основной");
  using module::RuntimeValue;
  struct Case {
    const char* what;
    std::vector<RuntimeValue> arguments;
    std::string code;
  };
  const Case cases[] = {
      {"no arguments", {}, "journal-filter-arguments-invalid"},
      {"a name that is no text",
       {RuntimeValue::from_integer(1)},
       "journal-filter-arguments-invalid"},
      {"five arguments",
       {RuntimeValue::from_text(""), RuntimeValue(), RuntimeValue(), RuntimeValue(),
        RuntimeValue()},
       "journal-filter-arguments-invalid"},
      {"a text flag",
       {RuntimeValue::from_text("Ед"), RuntimeValue(), RuntimeValue::from_text("1")},
       "journal-bookmark-flag-invalid"},
      {"the value given",
       {RuntimeValue::from_text("Ед"), RuntimeValue::from_integer(2),
        RuntimeValue::from_boolean(true), typed_value(unit_value(u"12"))},
       "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(set_bookmark_from_arguments(*state, c.arguments).code, c.code);
  }
  ASSERT_TRUE(state->bookmark.has_value());
  EXPECT_TRUE(state->bookmark->enumeration_flag);
  EXPECT_TRUE(state->bookmark->use_given_value);
  EXPECT_EQ(state->bookmark->condition.typed->reference.logical, u"12");
  EXPECT_EQ(set_bookmark_from_arguments(*state, {RuntimeValue::from_text("")}).code, "ok");
  EXPECT_FALSE(state->bookmark.has_value());
}

}  // namespace
}  // namespace pelmora77::journal_filter

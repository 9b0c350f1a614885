// Typed property values, field reference texts and the attribute type passes, as tables of cases
// over a small model.
#include "metadata/src_model/src_property_values.h"

#include <gtest/gtest.h>

#include "tests/metadata/model/reference_model_fixture.h"

namespace pelmora77::application {
namespace {

using field::LogicalFieldRef;
using testing::make_attribute;
using testing::make_reference_model;
using Kind = AccountingParameterKind;

AccountingParameter typed(Kind kind, std::u16string value = {}, int64_t number = 0,
                          bool flag = false, std::u16string reference_kind = {},
                          std::u16string display = {}) {
  AccountingParameter parameter;
  parameter.kind = kind;
  parameter.value = std::move(value);
  parameter.int_value = number;
  parameter.flag_value = flag;
  parameter.reference_kind = std::move(reference_kind);
  parameter.display_value = std::move(display);
  return parameter;
}

TEST(SrcPropertyValues, TypedValues) {
  const ApplicationModel model = make_reference_model();
  struct Case {
    const char16_t* value;
    AccountingParameter expected;
  };
  const Case cases[] = {
      {u"0042", typed(Kind::number, {}, 42)},
      {u"-17", typed(Kind::number, {}, -17)},
      {u"+5", typed(Kind::number, {}, 5)},
      {u"9223372036854775807", typed(Kind::number, {}, INT64_MAX)},
      {u"-9223372036854775808", typed(Kind::number, {}, INT64_MIN)},
      {u"12345678901234567890", typed(Kind::text, u"12345678901234567890")},
      {u"12abc", typed(Kind::text, u"12abc")},
      {u"-", typed(Kind::text, u"-")},
      {u"", typed(Kind::text, u"")},
      {u"Да", typed(Kind::flag, {}, 0, true)},
      {u"Нет", typed(Kind::flag, {}, 0, false)},
      {u"да", typed(Kind::text, u"да")},
      {u"Регистр.Остатки", typed(Kind::text, u"Регистр.Остатки")},
      {u"Справочник.Товары", typed(Kind::reference, {}, 0, false, u"catalog", u"20")},
      {u"Перечисление.Виды", typed(Kind::reference, {}, 0, false, u"enumeration", u"70")},
      {u"Документ.Накладная.Сумма", typed(Kind::reference, {}, 0, false, u"field", u"301")},
      {u"Справочник.Товары.Цена", typed(Kind::reference, {}, 0, false, u"field", u"201")},
      {u"ОбщийРеквизитДокумента.Фирма", typed(Kind::reference, {}, 0, false, u"field", u"900")},
      {u"Бухгалтерия.Операция.ФормаСписка", typed(Kind::reference, {}, 0, false, u"field", u"500")},
      {u"Справочник.Склады.Основная форма", typed(Kind::text, u"Справочник.Склады.Основная форма")},
      {u"Справочник.Нет.Форма для выбора", typed(Kind::text, u"Справочник.Нет.Форма для выбора")},
      {u"Документ.Нет.Форма выбора", typed(Kind::text, u"Документ.Нет.Форма выбора")},
  };
  for (const Case& c : cases) {
    std::vector<AccountingParameter> parameters;
    ASSERT_TRUE(add_src_property(u"Ключ", c.value, u"src/П.mdp", 12, model, parameters))
        << std::u16string(c.value).size();
    ASSERT_EQ(parameters.size(), 1u);
    AccountingParameter expected = c.expected;
    expected.name = u"Ключ";
    expected.location = {u"src/П.mdp", 12};
    EXPECT_EQ(parameters[0], expected) << std::u16string(c.value).size();
  }
}

TEST(SrcPropertyValues, UnresolvedReferencesAndKeys) {
  const ApplicationModel model = make_reference_model();
  std::vector<AccountingParameter> parameters;
  for (const char16_t* value : {u"Справочник.Нет", u"Документ.Накладная.Нет", u"Бухгалтерия.Нет",
                                u"ОбщийРеквизитДокумента.Нет", u"Перечисление.Нет.Значение"}) {
    EXPECT_FALSE(add_src_property(u"К", value, u"r", 0, model, parameters))
        << std::u16string(value).size();
  }
  EXPECT_TRUE(parameters.empty());
  ASSERT_TRUE(
      add_src_property(u"Максимальное количествово субконто", u"3", u"r", 0, model, parameters));
  ASSERT_TRUE(
      add_src_property(u"Максимальное количество субконто", u"3", u"r", 0, model, parameters));
  ASSERT_TRUE(
      add_src_property(u"максимальное количествово субконто", u"3", u"r", 0, model, parameters));
  EXPECT_EQ(parameters[0].name, u"Максимальное количество субконто");
  EXPECT_EQ(parameters[1].name, u"Максимальное количество субконто");
  EXPECT_EQ(parameters[2].name, u"максимальное количествово субконто");
}

TEST(SrcPropertyValues, FieldReferenceTexts) {
  ApplicationModel model = make_reference_model();
  model.objects.push_back(
      testing::make_object(u"catalog", u"22", u"Пустые", {make_attribute(u"", u"БезИд")}));
  struct Case {
    const char16_t* text;
    std::optional<LogicalFieldRef> expected;
  };
  const Case cases[] = {
      {u"-2670", LogicalFieldRef::named_field(u"Содержание")},
      {u"-2568", LogicalFieldRef::standard_field(1)},
      {u"-2569", LogicalFieldRef::standard_field(2)},
      {u"-2570", LogicalFieldRef::standard_field(7)},
      {u"-2571", LogicalFieldRef::standard_field(8)},
      // These texts keep their own table: the line number of a form field is 12.
      {u"-2572", LogicalFieldRef::standard_field(9)},
      {u"-2573", std::nullopt},
      {u"201", LogicalFieldRef::attribute_field(u"201")},
      {u"20", LogicalFieldRef::attribute_field(u"20")},
      {u"900", LogicalFieldRef::attribute_field(u"900")},
      {u"510", LogicalFieldRef::attribute_field(u"510")},
      {u"999", std::nullopt},
      {u"0201", std::nullopt},
      {u"Бухгалтерия.ПланСчетов.Основной.Счет.41.1", LogicalFieldRef::attribute_field(u"510")},
      {u"Справочник.товары.Цена", LogicalFieldRef::attribute_field(u"201")},
      {u"Справочник.Товары.цена", std::nullopt},
      {u"Справочник.Пустые.БезИд", std::nullopt},
      {u"Документ.Накладная.Склад", LogicalFieldRef::attribute_field(u"302")},
      {u"Документ.Накладная", std::nullopt},
      {u"ОбщийРеквизитДокумента.Фирма", LogicalFieldRef::attribute_field(u"900")},
      {u"ОбщийРеквизитДокумента.фирма", std::nullopt},
      {u"Журнал.Общий.Автор", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve_src_field_reference(c.text, model), c.expected)
        << std::u16string(c.text).size();
  }
}

TEST(SrcPropertyValues, AggregateTargets) {
  ApplicationModel model = make_reference_model();
  MetadataParameter& price = model.objects[1].attributes[0];
  price.type_code = u"B";
  MetadataParameter& weight = model.objects[1].attributes[1];
  weight.aggregate_type = u"Перечисление.Виды";
  MetadataParameter& sum = model.objects[3].attributes[0];
  sum.aggregate_type = u"Справочник.Товары.Цена";  // three segments: left as written
  model.common_attributes[0].aggregate_type = u"Документ.Накладная";
  ASSERT_TRUE(resolve_aggregate_targets(&model));
  EXPECT_EQ(price.reference_kind, u"catalog");
  EXPECT_FALSE(price.reference_resolved);
  EXPECT_EQ(weight.reference_kind, u"enumeration");
  EXPECT_EQ(weight.reference_target, u"70");
  EXPECT_TRUE(weight.reference_resolved);
  EXPECT_FALSE(sum.reference_resolved);
  EXPECT_EQ(model.common_attributes[0].reference_target, u"30");

  ApplicationModel broken = make_reference_model();
  broken.objects[0].attributes[0].aggregate_type = u"Справочник.Нет";
  broken.objects[1].attributes[0].aggregate_type = u"Справочник.Товары";
  EXPECT_FALSE(resolve_aggregate_targets(&broken));
  EXPECT_FALSE(broken.objects[1].attributes[0].reference_resolved);
  EXPECT_FALSE(resolve_aggregate_targets(nullptr));
}

TEST(SrcPropertyValues, AttributeCharts) {
  const ApplicationModel model = make_reference_model();
  struct Case {
    const char16_t* type_code;
    const char16_t* reference_kind;
    const char16_t* reference_target;
    bool resolved;
    const char16_t* chart;
  };
  const Case cases[] = {
      {u"T", u"", u"", true, u"Основной"},
      {u"Счет", u"", u"Основной", true, u"Основной"},
      {u"N", u"account", u"Бухгалтерия.ПланСчетов.Основной", true, u"Основной"},
      {u"T", u"", u"Другой", false, u"Другой"},
      {u"S", u"", u"Другой", true, u"Другой"},
  };
  for (const Case& c : cases) {
    std::vector<MetadataParameter> attributes = {make_attribute(u"1", u"Счет")};
    attributes[0].type_code = c.type_code;
    attributes[0].reference_kind = c.reference_kind;
    attributes[0].reference_target = c.reference_target;
    EXPECT_EQ(resolve_attribute_charts(model, attributes), c.resolved);
    EXPECT_EQ(attributes[0].reference_target, c.chart);
    const bool account = std::u16string(c.type_code) != u"S";
    EXPECT_EQ(attributes[0].reference_resolved, c.resolved && account);
  }
}

}  // namespace
}  // namespace pelmora77::application

// Field and type reference resolution over a small model, as tables of (owner, name, field id)
// and designations with the reference each one must give.
#include "metadata/model/field_references.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/metadata/model/reference_model_fixture.h"

namespace pelmora77::application {
namespace {

using field::LogicalFieldRef;
using testing::make_reference_model;

std::optional<LogicalFieldRef> attribute_ref(const char16_t* id) {
  return LogicalFieldRef::attribute_field(id);
}
std::optional<LogicalFieldRef> standard_ref(int32_t number) {
  return LogicalFieldRef::standard_field(number);
}
std::optional<LogicalFieldRef> named_ref(const char16_t* text) {
  return LogicalFieldRef::named_field(text);
}

struct FieldCase {
  const char* what;
  const char16_t* kind;
  const char16_t* object;
  const char16_t* name;
  const char16_t* id;
  std::optional<LogicalFieldRef> expected;
};

void expect_fields(const ApplicationModel& model, const std::vector<FieldCase>& cases) {
  for (const FieldCase& c : cases) {
    EXPECT_EQ(resolve_object_field(model, c.kind, c.object, c.name, c.id), c.expected) << c.what;
  }
}

TEST(FieldReferences, ObjectFields) {
  const ApplicationModel model = make_reference_model();
  expect_fields(
      model,
      {
          {"field id 0 without a name", u"catalog", u"20", u"", u"0", std::nullopt},
          {"field id 0 with a name is not looked up", u"catalog", u"20", u"Цена", u"0",
           named_ref(u"Цена")},
          {"catalog code and description ids", u"catalog", u"20", u"x", u"-2568", standard_ref(1)},
          {"catalog description id", u"catalog", u"20", u"", u"-2569", standard_ref(2)},
          {"attribute named Код wins over the standard code", u"catalog", u"21", u"Код", u"-1",
           attribute_ref(u"210")},
          {"standard code when no attribute is named so", u"catalog", u"20", u"код", u"-1",
           standard_ref(1)},
          {"the code id wins over an attribute named Код", u"catalog", u"21", u"Код", u"-2568",
           standard_ref(1)},
          {"deletion mark of a catalog", u"catalog", u"20", u"пометкаудаления", u"",
           standard_ref(6)},
          {"deletion mark of a document", u"document", u"30", u"ISMARK", u"", standard_ref(6)},
          {"deletion mark of a journal", u"journal", u"40", u"ПометкаУдаления", u"",
           standard_ref(6)},
          {"deletion mark of a report", u"report", u"50", u"пометкаУДАЛЕНИЯ", u"", standard_ref(6)},
          {"deletion mark of a processing", u"processing", u"60", u"ismark", u"", standard_ref(6)},
          {"document line number id", u"document", u"30", u"", u"-2572", standard_ref(12)},
          {"document line number name", u"document", u"30", u"lineno", u"", standard_ref(12)},
          {"document time id", u"document", u"30", u"", u"-2573", standard_ref(9)},
          {"document number id is not a catalog field", u"catalog", u"20", u"", u"-2570",
           std::nullopt},
          {"a catalog goes on with the name after -2570", u"catalog", u"20", u"цена", u"-2570",
           attribute_ref(u"201")},
          {"an ambiguous name gives nothing, even with a matching id", u"catalog", u"20", u"вес",
           u"203", std::nullopt},
          {"attribute by id", u"catalog", u"20", u"", u"203", attribute_ref(u"203")},
          {"attribute by title", u"catalog", u"20", u"цена продажи", u"", attribute_ref(u"201")},
          {"unknown catalog field with -1", u"catalog", u"20", u"Прочее", u"-1",
           named_ref(u"Прочее")},
          {"unknown catalog field with a numeric id", u"catalog", u"20", u"Прочее", u"0012",
           named_ref(u"Прочее")},
          {"unknown catalog field with a negative id", u"catalog", u"20", u"Прочее", u"-5",
           std::nullopt},
          {"unknown journal field with -1", u"journal", u"40", u"Прочее", u"-1", std::nullopt},
          {"unknown journal field without an id", u"journal", u"40", u"Прочее", u"",
           named_ref(u"Прочее")},
          {"unknown journal field with a numeric id", u"journal", u"40", u"Прочее", u"17",
           named_ref(u"Прочее")},
          {"report field by name", u"report", u"50", u"Итог", u"-1", named_ref(u"Итог")},
          {"journal attribute by id", u"journal", u"40", u"", u"401", attribute_ref(u"401")},
          {"common attribute of a document", u"document", u"30", u"фирма", u"",
           attribute_ref(u"900")},
          {"common attribute of a journal by id", u"journal", u"40", u"", u"900",
           attribute_ref(u"900")},
          {"common attributes are no catalog fields", u"catalog", u"20", u"Фирма", u"",
           named_ref(u"Фирма")},
          {"posted", u"document", u"30", u"Проведение", u"", standard_ref(11)},
          {"document kind", u"journal", u"40", u"iddocdef", u"", standard_ref(10)},
          {"document kind, long name", u"document", u"30", u"ВидДокумента", u"", standard_ref(10)},
          {"document number by name", u"journal", u"40", u"НомерДок", u"", standard_ref(7)},
          {"document date by name", u"document", u"30", u"дата", u"", standard_ref(8)},
          {"document time by name", u"document", u"30", u"ВремяДок", u"", standard_ref(9)},
          {"picture by id", u"journal", u"40", u"", u"-2567", named_ref(u"Пиктограмма")},
          {"picture by name", u"document", u"30", u"пиктограмма", u"", named_ref(u"Пиктограмма")},
          {"unknown object", u"catalog", u"99", u"Цена", u"", std::nullopt},
          {"kind and id must both match", u"document", u"20", u"Цена", u"", std::nullopt},
      });
}

// Fields that were bound by the ids of one particular configuration now follow the general rule,
// whatever the ids of the object and its attributes are.
TEST(FieldReferences, NoConfigurationSpecificIds) {
  const ApplicationModel model = make_reference_model();
  expect_fields(
      model,
      {
          {"the attribute the form names, not a neighbour", u"catalog", u"14", u"ОсновнойСчет",
           u"106", attribute_ref(u"106")},
          {"the same by id alone", u"catalog", u"14", u"", u"106", attribute_ref(u"106")},
          {"operation time of any document", u"document", u"30", u"", u"-2671", standard_ref(9)},
          {"operation fields of any document", u"document", u"30", u"", u"-2690",
           attribute_ref(u"-2690")},
          {"operation date of any document", u"document", u"30", u"", u"-2669", standard_ref(8)},
      });
}

TEST(FieldReferences, AccountingJournalFields) {
  const ApplicationModel model = make_reference_model();
  for (const char16_t* journal : {u"accounting_operation_journal", u"accounting_posting_journal"}) {
    expect_fields(
        model,
        {
            {"date id with any name", journal, u"", u"Что угодно", u"-2669", standard_ref(8)},
            {"time id", journal, u"", u"", u"-2671", standard_ref(9)},
            {"document kind id", journal, u"", u"", u"-2574", standard_ref(10)},
            {"document number id", journal, u"", u"", u"-2570", standard_ref(7)},
            {"common attribute", journal, u"", u"", u"900", attribute_ref(u"900")},
            {"posting attribute", journal, u"", u"", u"800", attribute_ref(u"800")},
            {"fixed posting field", journal, u"", u"", u"-3159", attribute_ref(u"-3159")},
            {"unknown id with a name", journal, u"", u"Колонка", u"-9", named_ref(u"Колонка")},
            {"unknown id without a name", journal, u"", u"", u"-9", std::nullopt},
        });
  }
}

TEST(FieldReferences, AccountFields) {
  const ApplicationModel model = make_reference_model();
  expect_fields(
      model,
      {
          {"code by name", u"account", u"Основной", u"код", u"", standard_ref(1)},
          {"description by id", u"account", u"Основной", u"", u"-2639", standard_ref(2)},
          {"activity by id", u"account", u"Основной", u"", u"-2647", named_ref(u"Активность")},
          {"activity by name", u"account", u"Основной", u"АКТИВНЫЙ", u"", named_ref(u"Активность")},
          {"named account field keeps its spelling", u"account", u"Основной", u"субконто2", u"",
           named_ref(u"Субконто2")},
          {"account attribute by name", u"account", u"Основной", u"валютасчета", u"",
           attribute_ref(u"700")},
          {"account attribute by id", u"account", u"Основной", u"", u"700", attribute_ref(u"700")},
          {"account attribute by title", u"account", u"Основной", u"Валюта счета", u"",
           attribute_ref(u"700")},
          {"unknown name with an id", u"account", u"Основной", u"Прочее", u"123",
           named_ref(u"Прочее")},
          {"unknown name with a negative id", u"account", u"Основной", u"Прочее", u"-5",
           std::nullopt},
          {"a chart that does not exist falls to the objects", u"account", u"Нет", u"код", u"",
           std::nullopt},
      });
}

TEST(FieldReferences, AttributeSearches) {
  const ApplicationModel model = make_reference_model();
  const MetadataObject& goods = model.objects[1];
  const MetadataParameter* found = nullptr;
  EXPECT_FALSE(
      find_object_attribute(model, goods, u"catalog", AttributeMatch::by_name, u"вес", u"", found));
  EXPECT_EQ(found, nullptr);
  EXPECT_TRUE(
      find_object_attribute(model, goods, u"catalog", AttributeMatch::by_name, u"Нет", u"", found));
  EXPECT_EQ(found, nullptr);
  EXPECT_TRUE(find_object_attribute(model, goods, u"catalog", AttributeMatch::by_identifier, u"",
                                    u"204", found));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->name, u"ВЕС");
  // An empty name matches no attribute, not even one without a title.
  EXPECT_TRUE(
      find_object_attribute(model, goods, u"catalog", AttributeMatch::by_alias, u"", u"", found));
  EXPECT_EQ(found, nullptr);

  EXPECT_EQ(find_accounting_attribute(model, AttributeMatch::by_name, u"", u"-700"), nullptr);
  EXPECT_NE(find_accounting_attribute(model, AttributeMatch::by_alias, u"валюта СЧЕТА", u""),
            nullptr);
  ApplicationModel twice = model;
  twice.accounting.account_attributes.push_back(
      testing::make_attribute(u"701", u"ВалютаСчета2", u"Валюта счета"));
  EXPECT_EQ(find_accounting_attribute(twice, AttributeMatch::by_alias, u"Валюта счета", u""),
            nullptr);
}

TEST(FieldReferences, TypeDesignations) {
  const ApplicationModel model = make_reference_model();
  struct Case {
    const char16_t* designation;
    bool resolved;
    const char16_t* kind;
    const char16_t* id;
  };
  const Case cases[] = {
      {u"Справочник.Товары", true, u"catalog", u"20"},
      {u"Справочник.товары", true, u"catalog", u"20"},
      {u"Справочник.Товары.Код", false, u"", u""},
      {u"справочник.Товары", false, u"", u""},
      {u"Документ.Накладная", true, u"document", u"30"},
      {u"Документ.Нет", false, u"", u""},
      {u"Перечисление.Виды", true, u"enumeration", u"70"},
      {u"Перечисление.Нет", false, u"", u""},
      {u"Бухгалтерия.Операция.ФормаСписка", true, u"accounting", u"500"},
      {u"Бухгалтерия.Операция.Формасписка", false, u"", u""},
      {u"Бухгалтерия.Операция", false, u"", u""},
      {u"Регистр.Остатки", false, u"", u""},
      {u"", false, u"", u""},
  };
  for (const Case& c : cases) {
    std::u16string kind = u"unchanged";
    std::u16string id = u"unchanged";
    EXPECT_EQ(resolve_type_designation(c.designation, model, &kind, &id), c.resolved)
        << std::u16string(c.designation).size();
    EXPECT_EQ(kind, c.resolved ? c.kind : u"unchanged");
    EXPECT_EQ(id, c.resolved ? c.id : u"unchanged");
  }
  std::u16string kind;
  EXPECT_FALSE(resolve_type_designation(u"Справочник.Товары", model, &kind, nullptr));
  EXPECT_FALSE(resolve_type_designation(u"Справочник.Товары", model, nullptr, &kind));
  EXPECT_TRUE(kind.empty());
}

}  // namespace
}  // namespace pelmora77::application

// Card field captions: the standard attribute table, the configuration's attribute texts in their
// order of preference, the attributes common to all documents, and the fall-backs.
#include "app/startup/attribute_captions.h"

#include <gtest/gtest.h>

#include "tests/app/launcher/state/fake_user_registry.h"

namespace pelmora77 {
namespace {

application::MetadataParameter attribute(const char16_t* name, const char16_t* synonym,
                                         const char16_t* comment, const char16_t* alias) {
  application::MetadataParameter parameter;
  parameter.name = name;
  parameter.synonym = synonym;
  parameter.comment = comment;
  parameter.alias = alias;
  return parameter;
}

TEST(AttributeCaptions, StandardAndExplicitCaptions) {
  const struct {
    int32_t code;
    const char16_t* caption;
  } table[] = {{1, u"Код"},
               {2, u"Наименование"},
               {3, u"Родитель"},
               {4, u"Реквизит"},
               {5, u"Это группа"},
               {6, u"Пометка удаления"},
               {7, u"Номер"},
               {8, u"Дата"},
               {9, u"Время"},
               {10, u"Вид документа"},
               {11, u"Проведен"},
               {12, u"Номер строки"},
               {13, u"Идентификатор"},
               {0, u"Реквизит"},
               {14, u"Реквизит"}};
  for (const auto& row : table) {
    FieldCaptionBinding binding{1, u"", row.code};
    EXPECT_EQ(standard_attribute_caption(nullptr, u"catalog", u"Товары", binding), row.caption)
        << row.code;
  }
  EXPECT_EQ(standard_attribute_caption(nullptr, u"catalog", u"Товары", {2, u"Своя подпись", 0}),
            u"Своя подпись");
  EXPECT_EQ(standard_attribute_caption(nullptr, u"catalog", u"Товары", {3, u"Цена", 0}),
            u"Реквизит");
  EXPECT_EQ(standard_attribute_caption(nullptr, u"catalog", u"Товары", {0, u"Цена", 0}),
            u"Реквизит");
}

TEST(AttributeCaptions, ConfigurationAttributesInOrderOfPreference) {
  test::FakeUserRegistry registry;
  State state(registry);
  auto model = std::make_shared<application::ApplicationModel>();
  application::MetadataObject goods;
  goods.id = u"11";
  goods.kind = u"catalog";
  goods.name = u"Товары";
  goods.attributes = {attribute(u"Цена", u"Цена продажи", u"комментарий", u"Price"),
                      attribute(u"Артикул", u"", u"Код поставщика", u"Sku"),
                      attribute(u"Единица", u"", u"", u"Unit"),
                      attribute(u"Заметка", u"", u"", u"")};
  model->objects.push_back(goods);
  application::MetadataObject receipt;
  receipt.id = u"50";
  receipt.kind = u"document";
  receipt.name = u"Приход";
  model->objects.push_back(receipt);
  model->common_attributes = {attribute(u"Склад", u"Склад документа", u"", u"")};
  state.model = model;

  const struct {
    const char16_t* kind;
    const char16_t* object;
    const char16_t* field;
    const char16_t* caption;
  } cases[] = {
      {u"catalog", u"11", u"Цена", u"Цена продажи"},
      {u"catalog", u"11", u"цена", u"Цена продажи"},
      {u"catalog", u"11", u"Артикул", u"Код поставщика"},
      {u"catalog", u"11", u"Единица", u"Unit"},
      {u"catalog", u"11", u"Заметка", u"Реквизит Заметка"},
      {u"catalog", u"11", u"Нет такого", u"Реквизит Нет такого"},
      {u"document", u"50", u"Склад", u"Склад документа"},
      {u"catalog", u"11", u"Склад", u"Реквизит Склад"},
      {u"catalog", u"99", u"Цена", u"Реквизит Цена"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(standard_attribute_caption(&state, c.kind, c.object, {0, c.field, 0}), c.caption);
  }
}

}  // namespace
}  // namespace pelmora77

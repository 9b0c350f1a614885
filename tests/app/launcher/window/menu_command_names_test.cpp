#include "app/launcher/window/menu_command_names.h"

#include <gtest/gtest.h>

namespace pelmora77 {
namespace {

TEST(MenuCommandNames, ObjectNameOfCommandText) {
  const struct {
    std::u16string text;
    std::u16string name;
  } cases[] = {
      {u"Справочник.Товары(Выбор)", u"Товары"},
      {u"Документ.Счет:Выбор", u"Счет"},
      {u"Отчет.Продажи;", u"Продажи"},
      {u"Обработка.А.Б  \t", u"Б"},
      {u"Журнал.Все  \r\nещё", u"Все"},
      {u"Справочник", u""},
      {u"Справочник.", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(menu_command_object_name(c.text), c.name);
}

TEST(MenuCommandNames, KindWords) {
  const struct {
    std::u16string word;
    std::u16string kind;
  } cases[] = {
      {u"Справочник", u"catalog"},
      {u"Справочники", u"catalog"},
      {u"Документы", u"document"},
      {u"Журнал", u"journal"},
      {u"Отчеты", u"report"},
      {u"Обработки", u"processing"},
      {u"справочник", u""},
      {u"Отчёт", u""},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(metadata_kind_for_word(c.word), c.kind);
}

}  // namespace
}  // namespace pelmora77

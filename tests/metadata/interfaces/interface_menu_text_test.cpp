// The main menu and toolbar texts read into the flat menu, the toolbars and the icon slots.
#include "metadata/interfaces/interface_menu_text.h"

#include "tests/metadata/interfaces/interface_text_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmora77::interface_layout {
namespace {

using text_fixture::crlf_text;

// An entry reduced to what a test compares.
struct MenuRow {
  std::u16string caption, command;
  uint32_t parent;
  bool submenu, separator, visible;
  bool operator==(const MenuRow&) const = default;
};

std::vector<MenuRow> entries_of(const InterfaceLayout& layout) {
  std::vector<MenuRow> entries;
  for (const MenuEntry& e : layout.menu) {
    entries.push_back({e.caption, e.command, e.parent, e.submenu, e.separator, e.visible});
  }
  return entries;
}

const MenuRow kRootRow{u"", u"", kNoMenuParent, true, false, true};

TEST(InterfaceMenuText, MenuBecomesPreOrderList) {
  InterfaceLayout layout;
  read_menu_text(layout, crlf_text({u"ГлавноеМеню:",
                                    u"{",
                                    u"Видимость: Нет",  // nothing but the root yet: ignored
                                    u"Субменю: Документы",
                                    u"Видимость: Нет",
                                    u"{",
                                    u"Элемент: Приход",
                                    u"Документ.Приход",
                                    u"Видимость: Нет",
                                    u"Разделитель: хвост",
                                    u"Субменю: Ещё",
                                    u"{",
                                    u"Элемент: Отчет ~~ за год",
                                    u"Отчет:Год",
                                    u"",
                                    u"}",
                                    u"}",
                                    u"}",
                                    u"}",  // a surplus brace never pops the root
                                    u"Элемент: Выход",
                                    u"Выход",
                                    u"Разделитель:",
                                    u"Видимость: Да",
                                    u"}"}));
  const std::vector<MenuRow> expected = {
      kRootRow,
      {u"Документы", u"", 0, true, false, false},
      {u"Приход", u"Документ.Приход", 1, false, false, false},
      {u"", u"", 1, false, true, true},
      {u"Ещё", u"", 1, true, false, true},
      {u"Отчет ~~ за год", u"Отчет:Год", 4, false, false, true},
      {u"Выход", u"Выход", 0, false, false, true},
      {u"", u"", 0, false, true, true},
  };
  EXPECT_EQ(entries_of(layout), expected);
  EXPECT_TRUE(layout.diagnostics.empty());
}

TEST(InterfaceMenuText, MenuEdgeCases) {
  InterfaceLayout bare;
  read_menu_text(bare, crlf_text({u"ГлавноеМеню:", u"{", u"}"}));
  EXPECT_EQ(entries_of(bare), std::vector<MenuRow>{kRootRow});
  EXPECT_TRUE(bare.diagnostics.empty());

  InterfaceLayout lost;
  read_menu_text(lost, crlf_text({u"ГлавноеМеню:", u"{", u"Элемент: Первый", u"Элемент: Второй",
                                  u"Команда2", u"Элемент: Последний", u"}"}));
  const std::vector<MenuRow> expected = {kRootRow, {u"Второй", u"Команда2", 0, false, false, true}};
  EXPECT_EQ(entries_of(lost), expected);
  ASSERT_EQ(lost.diagnostics.size(), 1u);
  EXPECT_EQ(lost.diagnostics[0].code, u"menu-item-missing-command");
  EXPECT_EQ(lost.diagnostics[0].message, u"Пункт меню не содержит команды.");
}

// Two toolbars and the blocks that deal buttons and icons out to them.
std::vector<std::u16string> panels_lines(const std::u16string& first_count,
                                         const std::vector<std::u16string>& buttons) {
  std::vector<std::u16string> lines = {u"Панель: Основная",
                                       u"{",
                                       u"Расположение: 0",
                                       u"Видимость: Нет",
                                       u"СНовойСтроки: Да",
                                       u"Кнопок: " + first_count,
                                       u"}",
                                       u"Панель: Документы",
                                       u"{",
                                       u"Кнопок: 1",
                                       u"СНовойСтроки: да",
                                       u"}",
                                       u"Кнопки:",
                                       u"{"};
  lines.insert(lines.end(), buttons.begin(), buttons.end());
  for (const char16_t* line :
       {u"}", u"КнопкиСПиктограммами:", u"{", u"Отчет", u"Нет.Такой", u">----------<", u"Журнал",
        u"}", u"ТекстовыеКнопки:", u"{", u"Кнопок: 9", u"Отчет", u"}"}) {
    lines.push_back(line);
  }
  return lines;
}

TEST(InterfaceMenuText, PanelsDealButtonsAndIcons) {
  InterfaceLayout layout;
  read_panels_text(layout, crlf_text(panels_lines(u"2", {u"Отчет", u" >----------< ", u"Отчет"})));
  EXPECT_TRUE(layout.diagnostics.empty());
  EXPECT_EQ(layout.icon_commands,
            (std::vector<std::u16string>{u"Отчет", u"Нет.Такой", u">----------<", u"Журнал"}));
  ASSERT_EQ(layout.toolbars.size(), 2u);
  const Toolbar& first = layout.toolbars[0];
  EXPECT_EQ(first.name, u"Основная");
  EXPECT_FALSE(first.visible);
  EXPECT_TRUE(first.new_row);
  ASSERT_EQ(first.buttons.size(), 2u);
  EXPECT_EQ(first.buttons[0].command, u"Отчет");
  EXPECT_TRUE(first.buttons[0].has_icon);
  EXPECT_FALSE(first.buttons[0].separator);
  EXPECT_EQ(first.buttons[1].command, u">----------<");
  EXPECT_TRUE(first.buttons[1].separator);
  EXPECT_FALSE(first.buttons[1].has_icon);  // a separator never gets an icon
  EXPECT_EQ(first.icon_commands, std::vector<std::u16string>{u"Отчет"});
  const Toolbar& second = layout.toolbars[1];
  EXPECT_TRUE(second.visible);
  EXPECT_FALSE(second.new_row);  // only "Да" starts a row
  ASSERT_EQ(second.buttons.size(), 1u);
  EXPECT_TRUE(second.buttons[0].has_icon);  // the same icon credited to both toolbars
  EXPECT_EQ(second.icon_commands, std::vector<std::u16string>{u"Отчет"});
}

TEST(InterfaceMenuText, PanelsCountFaultsTable) {
  struct Case {
    std::u16string first_count;
    std::vector<std::u16string> buttons;
    std::vector<std::u16string> codes;
  };
  const std::vector<std::u16string> mismatch = {u"toolbar-count-mismatch"};
  const Case cases[] = {
      {u"2", {u"A", u"B", u"C", u"D"}, mismatch},
      {u"2", {u"A", u"B"}, mismatch},
      {u"штук", {u"A"}, {u"toolbar-count-invalid"}},  // the count stays 0
      {u"штук", {u"A", u"B"}, {u"toolbar-count-invalid", u"toolbar-count-mismatch"}},
      {u"-", {u"A"}, {u"toolbar-count-invalid"}},
      {u"4294967296", {u"A"}, {u"toolbar-count-invalid"}},
      {u"-1", {u"A"}, mismatch},  // wraps to 4,294,967,295; the sum does not wrap
      {u"+1x", {u"A", u"B"}, {}},
      {u"2", {u"A", u"", u"B"}, {}},  // an empty line inside the block is a button
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    InterfaceLayout layout;
    read_panels_text(layout, crlf_text(panels_lines(cases[i].first_count, cases[i].buttons)));
    std::vector<std::u16string> codes;
    for (const LayoutDiagnostic& d : layout.diagnostics) codes.push_back(d.code);
    EXPECT_EQ(codes, cases[i].codes) << "case " << i;
    EXPECT_EQ(layout.icon_commands.size(), 4u);
    if (!codes.empty() && codes[0] == u"toolbar-count-invalid") {
      EXPECT_EQ(layout.diagnostics[0].message, u"Кнопок: " + cases[i].first_count);
    }
    if (!codes.empty() && codes.back() == u"toolbar-count-mismatch") {
      EXPECT_EQ(layout.diagnostics.back().message,
                u"Число кнопок не совпадает с заголовками панелей.");
    }
    const size_t dealt = layout.toolbars[0].buttons.size() + layout.toolbars[1].buttons.size();
    EXPECT_EQ(dealt, codes.empty() || codes.back() != u"toolbar-count-mismatch"
                         ? cases[i].buttons.size()
                         : 0u);
  }
}

}  // namespace
}  // namespace pelmora77::interface_layout

// The shell's menu bar planned from the demo interface and from small layouts: the runtime's own
// menus around the configuration's in their order, the items added to the configuration's
// "Операции" and "Настройка", separators and hidden items, and the navigator menus of a session
// without a layout.
#include "app/shell/menu_plan.h"

#include <gtest/gtest.h>

#include "app/startup/interface_layout_loading.h"
#include "tests/app/startup/demo_session_fixture.h"

namespace pelmora77 {
namespace {

using interface_layout::MenuEntry;
using test::DemoSession;
using test::utf8_text;

std::vector<std::string> captions(const std::vector<MenuItem>& items) {
  std::vector<std::string> texts;
  for (const MenuItem& item : items) {
    texts.push_back(item.type == MenuItem::Type::separator ? "-" : utf8_text(item.text));
  }
  return texts;
}

std::vector<int32_t> ids(const std::vector<MenuItem>& items) {
  std::vector<int32_t> values;
  for (const MenuItem& item : items) values.push_back(item.id);
  return values;
}

const MenuItem& popup_named(const MenuPlan& bar, const char16_t* caption) {
  for (const MenuItem& item : bar) {
    if (item.text == caption) return item;
  }
  ADD_FAILURE() << "no popup " << utf8_text(caption);
  static const MenuItem kNone;
  return kNone;
}

TEST(MenuPlan, TheDemoInterfaceBetweenTheRuntimeMenus) {
  DemoSession session;
  State& state = session.state;
  std::u16string error;
  ASSERT_TRUE(load_user_interface_layout(state, &error)) << utf8_text(error);
  const MenuPlan bar = plan_menu_bar(state, {});
  EXPECT_EQ(captions(bar), (std::vector<std::string>{"Файл", "Операции", "Справочники", "Документы",
                                                     "Отчеты", "Настройка", "Окна", "Помощь"}));
  EXPECT_EQ(ids(bar[0].children), (std::vector<int32_t>{1210, 0, 1201}));
  EXPECT_EQ(captions(bar[0].children), (std::vector<std::string>{"Открыть…", "-", "Закрыть базу"}));
  EXPECT_EQ(ids(bar[1].children), (std::vector<int32_t>{45016, 45017, 45027}));
  EXPECT_TRUE(bar[1].children[0].grayed);  // the demo base has no accounting journals
  EXPECT_TRUE(bar[1].children[1].grayed);

  const MenuItem& catalogs = bar[2];
  EXPECT_EQ(captions(catalogs.children),
            (std::vector<std::string>{"Товары", "Контрагенты", "Склады"}));
  EXPECT_EQ(ids(catalogs.children), (std::vector<int32_t>{30000, 30001, 30002}));
  EXPECT_EQ(catalogs.children[0].picture_command, u"Справочник.Товары.Открыть");
  const MenuItem& documents = bar[3];
  EXPECT_EQ(captions(documents.children),
            (std::vector<std::string>{"Приход", "Расход", "-", "Журнал документов"}));
  // Documents do not open yet: their commands are grey until their forms are built.
  for (const MenuItem& item : documents.children)
    EXPECT_EQ(item.grayed, item.type != MenuItem::Type::separator);
  EXPECT_EQ(captions(bar[7].children), (std::vector<std::string>{"О программе"}));
  EXPECT_EQ(ids(bar[6].children), (std::vector<int32_t>{45002, 45003, 45004}));

  // A rebuild gives the same commands the same ids.
  const size_t bound = state.interface_bindings.size();
  const MenuPlan again = plan_menu_bar(state, {});
  EXPECT_EQ(state.interface_bindings.size(), bound);
  EXPECT_EQ(ids(again[2].children), ids(catalogs.children));
}

MenuEntry entry(const char16_t* caption, uint32_t parent, const char16_t* command = u"",
                bool submenu = false, bool separator = false, bool visible = true) {
  MenuEntry value;
  value.caption = caption;
  value.command = command;
  value.parent = parent;
  value.submenu = submenu;
  value.separator = separator;
  value.visible = visible;
  return value;
}

MenuEntry menu(const char16_t* caption) { return entry(caption, 0, u"", true); }
MenuEntry item(const char16_t* caption, uint32_t parent, const char16_t* command) {
  return entry(caption, parent, command);
}
MenuEntry separator(uint32_t parent) { return entry(u"", parent, u"", false, true); }

void use_layout(State& state, std::vector<MenuEntry> entries) {
  state.user_layout = {};
  state.user_layout.valid = true;
  state.user_layout.layout.menu.push_back(entry(u"", interface_layout::kNoMenuParent, u"", true));
  for (MenuEntry& value : entries) state.user_layout.layout.menu.push_back(std::move(value));
}

TEST(MenuPlan, TheConfigurationsOwnFileOperationsServiceSettingsAndHelp) {
  DemoSession session;
  State& state = session.state;
  use_layout(state, {
                        menu(u"Справочники"),                                      // 1
                        item(u"Товары", 1, u"Справочник.Товары.Открыть"),          // 2
                        menu(u"__ZuFixName_File__"),                               // 3
                        item(u"Выход", 3, u"Задача.Выполнить:ЗавершитьРаботу()"),  // 4
                        menu(u"__ZuFixName_Oper__"),                               // 5
                        item(u"Константы\tF5", 5, u"Задача.Выполнить:К()"),        // 6
                        menu(u"Настройка"),                                        // 7
                        item(u"Параметры", 7, u"Задача.Выполнить:П()"),            // 8
                        menu(u"__ZuFixName_Service__"),                            // 9
                        item(u"Калькулятор", 9, u"Задача.Выполнить:Калк()"),       // 10
                        menu(u"__ZuFixName_Help__"),                               // 11
                        item(u"Справка", 11, u"Задача.Выполнить:Спр()"),           // 12
                    });
  MenuEnvironment environment;
  environment.operating_mode = 0;
  environment.interface_language = 1;
  const MenuPlan bar = plan_menu_bar(state, environment);
  EXPECT_EQ(captions(bar), (std::vector<std::string>{"Файл", "Операции", "Справочники", "Сервис",
                                                     "Настройка", "Окна", "Помощь"}));
  EXPECT_EQ(captions(bar[0].children), (std::vector<std::string>{"Открыть…", "-", "Выход"}));
  // The configuration's "Константы" item becomes the runtime's, after the two journals.
  EXPECT_EQ(ids(bar[1].children), (std::vector<int32_t>{45027, 45016, 45017}));
  EXPECT_EQ(bar[1].children[0].text, u"Константы");
  EXPECT_FALSE(bar[1].children[0].grayed);

  const MenuItem& settings = popup_named(bar, u"Настройка");
  std::vector<int32_t> settings_ids = ids(settings.children);
  EXPECT_EQ(settings_ids, (std::vector<int32_t>{30004, 0, 0, 45014, 45015, 45023, 0, 45001, 45024,
                                                45006, 45009, 45111, 0, 45028, 0}));
  EXPECT_TRUE(settings.children[4].grayed);   // AI settings while the operating mode is 0
  EXPECT_TRUE(settings.children[10].grayed);  // totals management unavailable
  EXPECT_EQ(settings.children.back().children[1].id, 45026);
  EXPECT_TRUE(settings.children.back().children[1].checked);
  EXPECT_EQ(popup_named(bar, u"Помощь").children[0].text, u"Справка");
}

TEST(MenuPlan, SeparatorsHiddenItemsAndEmptyPopups) {
  DemoSession session;
  State& state = session.state;
  use_layout(state, {
                        menu(u"Документы"),                             // 1
                        separator(1),                                   // 2
                        item(u"Приход", 1, u"Документ.Приход.Ввести"),  // 3
                        separator(1),                                   // 4
                        separator(1),                                   // 5
                        entry(u"Скрыто", 1, u"Документ.Расход.Ввести", false, false, false),
                        entry(u"Вложенное", 1, u"", true),                  // 7
                        separator(7),                                       // 8
                        item(u"Неверная", 1, u"Документ.Нет"),              // 9
                        separator(1),                                       // 10
                        menu(u"Пустое"),                                    // 11
                        separator(11),                                      // 12
                        entry(u"Невидимое", 0, u"", true, false, false),    // 13
                        item(u"Товары", 13, u"Справочник.Товары.Открыть"),  // 14
                    });
  const MenuPlan bar = plan_menu_bar(state, {});
  EXPECT_EQ(captions(bar), (std::vector<std::string>{"Файл", "Операции", "Документы", "Настройка",
                                                     "Окна", "Помощь"}));
  const MenuItem& documents = bar[2];
  EXPECT_EQ(captions(documents.children), (std::vector<std::string>{"Приход", "-", "Неверная"}));
  EXPECT_TRUE(documents.children[2].grayed);
  EXPECT_EQ(documents.children[2].id, 30001);
}

TEST(MenuPlan, ACommandThatTheLayoutHidesGetsNoItem) {
  DemoSession session;
  State& state = session.state;
  use_layout(state, {menu(u"Справочники"), item(u"Товары", 1, u"Справочник.Товары.Открыть"),
                     item(u"Склады", 1, u"Справочник.Склады.Открыть")});
  interface_layout::InterfaceCommand hidden;
  hidden.name = u"Справочник.Склады.Открыть";
  hidden.visible = false;
  state.user_layout.layout.commands.push_back(hidden);
  const MenuPlan bar = plan_menu_bar(state, {});
  EXPECT_EQ(captions(popup_named(bar, u"Справочники").children),
            (std::vector<std::string>{"Товары"}));
}

TEST(MenuPlan, WithoutALayoutTheNavigatorMenusAreShown) {
  DemoSession session;
  State& state = session.state;
  const MenuPlan bar = plan_menu_bar(state, {});
  EXPECT_EQ(captions(bar),
            (std::vector<std::string>{"Файл", "Операции", "Справочники", "Документы", "Журналы",
                                      "Отчеты", "Настройка", "Окна", "Помощь"}));
  // Captions are the documents' synonyms (the accounting operation document among them).
  EXPECT_EQ(captions(popup_named(bar, u"Документы").children),
            (std::vector<std::string>{"Приход товаров", "Расход товаров", "Операция"}));
  for (const MenuItem& item : popup_named(bar, u"Справочники").children) {
    EXPECT_TRUE(item.grayed);  // list forms do not open yet
    EXPECT_GE(item.id, 30000);
  }
}

TEST(MenuPlan, SettingsPopupFullAndCompact) {
  DemoSession session;
  State& state = session.state;
  state.interface_style = 2;
  MenuEnvironment environment;
  environment.operating_mode = 2;
  const MenuItem full = build_settings_menu_plan(true, false, true, false, state, environment);
  EXPECT_EQ(ids(full.children),
            (std::vector<int32_t>{0, 45014, 45015, 45023, 0, 0, 45007, 45024, 45028, 0, 0, 0, 0}));
  EXPECT_TRUE(full.children[6].checked);
  EXPECT_FALSE(full.children[7].checked);
  EXPECT_FALSE(full.children[2].grayed);
  const MenuItem& modes = full.children[0];
  ASSERT_EQ(modes.children.size(), 5u);
  EXPECT_TRUE(modes.children[2].checked);
  EXPECT_TRUE(modes.children[4].grayed);
  const MenuItem& style = full.children[10];
  EXPECT_EQ(ids(style.children), (std::vector<int32_t>{45010, 45011, 45012, 0, 45013, 45220}));
  EXPECT_TRUE(style.children[2].checked && style.children[2].radio);

  const MenuItem compact = build_settings_menu_plan(false, true, false, true, state, environment);
  EXPECT_EQ(ids(compact.children), (std::vector<int32_t>{0, 45007, 45028, 0, 0}));
}

TEST(MenuPlan, FixedCaptions) {
  EXPECT_EQ(fixed_menu_caption(u"__ZuFixName_File__"), u"Файл");
  EXPECT_EQ(fixed_menu_caption(u"__ZuFixName_Oper__"), u"Операции");
  EXPECT_EQ(fixed_menu_caption(u"__ZuFixName_Service__"), u"Сервис");
  EXPECT_EQ(fixed_menu_caption(u"__ZuFixName_Help__"), u"Помощь");
  EXPECT_EQ(fixed_menu_caption(u"__zufixname_help__"), u"__zufixname_help__");
}

}  // namespace
}  // namespace pelmora77

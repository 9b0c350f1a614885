// The section check of the interface texts, layouts read from texts, and subordinate interfaces
// applied to their parents.
#include "metadata/interfaces/interface_chain.h"

#include "metadata/interfaces/interface_streams.h"

#include "tests/metadata/interfaces/interface_stream_fixture.h"
#include "tests/metadata/interfaces/interface_text_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmora77::interface_layout {
namespace {

using Lines = std::vector<std::u16string>;
using text_fixture::crlf_text;

const Lines kCommands = {u"Контейнер: Интерфейсы",
                         u"Тип: Основной",
                         u"ИмяИнтерфейса: Общий",
                         u"{",
                         u"0000000A:",
                         u"{",
                         u"Команда: Отчет",
                         u"Параметр: a~~b",
                         u"}",
                         u"0000000B:",
                         u"{",
                         u"Команда: Приход",
                         u"Hint: Новый",
                         u"}",
                         u"}"};
const Lines kMenu = {
    u"ГлавноеМеню:", u"{", u"Субменю: Документы", u"{",          u"Элемент: Приход",
    u"Приход",       u"}", u"Элемент: Отчет",     u"Отчет:a~~b", u"}"};
const Lines kPanels = {u"Панель: Основная", u"{",          u"Кнопок: 2", u"}", u"Кнопки:", u"{",
                       u"Приход",           u"Отчет:a~~b", u"}"};

InterfaceSource text_source(const Lines& commands, const Lines& menu = kMenu,
                            const Lines& panels = kPanels) {
  InterfaceSource source;
  source.name = u"Общий";
  source.commands_location = u"Интерфейсы/Общий/Команды.txt";
  source.panels_location = u"Интерфейсы/Общий/Панели.txt";
  source.commands_text = crlf_text(commands);
  source.menu_text = crlf_text(menu);
  source.panels_text = crlf_text(panels);
  source.has_commands = true;
  source.has_menu = true;
  source.has_panels = true;
  return source;
}

InterfaceSource subordinate(const std::u16string& name, const std::u16string& parent,
                            const Lines& masks) {
  Lines lines = {u"Контейнер: Интерфейсы", u"Тип: Подчинённый",          u"ИмяИнтерфейса: " + name,
                 u"Родитель: " + parent,   u"ОтключитьМенюОперация: Да", u"{"};
  lines.insert(lines.end(), masks.begin(), masks.end());
  lines.push_back(u"}");
  InterfaceSource source;
  source.name = name;
  source.commands_location = u"Интерфейсы/" + name + u"/Команды.txt";
  source.commands_text = crlf_text(lines);
  source.has_commands = true;
  return source;
}

Lines with(Lines lines, size_t at, const Lines& inserted, size_t removed = 0) {
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at),
              lines.begin() + static_cast<std::ptrdiff_t>(at + removed));
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
  return lines;
}

TEST(InterfaceChain, SectionCheckTable) {
  struct Case {
    const char* what;
    Lines commands, menu, panels;
    int expected;
  };
  const Lines list_in_settings = {u"Панель: Основная", u"{", u"Кнопки:", u"{",
                                  u"Приход",           u"}", u"}"};
  const std::vector<Case> cases = {
      {"all three fit", kCommands, kMenu, kPanels, 0},
      {"no commands line", {}, kMenu, kPanels, 1},
      {"menu of two lines", kCommands, {u"ГлавноеМеню:", u"{"}, kPanels, 2},
      {"no toolbar line", kCommands, kMenu, {}, 3},
      {"emptiness first: bad commands, short menu", {u"Чужое"}, {u"{", u"}"}, kPanels, 2},
      {"unknown commands key", with(kCommands, 7, {u"Неизвестно: x"}), kMenu, kPanels, 1},
      {"id line without block", with(kCommands, 5, {u"Команда: Отчет"}, 1), kMenu, kPanels, 1},
      {"id line last", {u"0000000A:"}, kMenu, kPanels, 1},
      {"menu second line", kCommands, with(kMenu, 1, {u"Элемент: Х"}, 1), kPanels, 2},
      {"menu last line", kCommands, with(kMenu, 9, {u"Разделитель:"}, 1), kPanels, 2},
      {"command line not after its item", kCommands, with(kMenu, 6, {u"Лишняя"}), kPanels, 2},
      {"item followed by a brace", kCommands, with(kMenu, 5, {}, 1), kPanels, 2},
      {"submenu without block", kCommands, with(kMenu, 3, {}, 1), kPanels, 2},
      {"only braces in toolbars", kCommands, kMenu, {u"{", u"}"}, 3},
      {"list header without block", kCommands, kMenu, with(kPanels, 5, {}, 1), 3},
      {"unknown setting", kCommands, kMenu, with(kPanels, 2, {u"Цвет: 1"}), 3},
      {"line outside a block", kCommands, kMenu, with(kPanels, 4, {u"Приход"}), 3},
      {"list block inside settings", kCommands, kMenu, list_in_settings, 0},
      {"list line without block inside settings", kCommands, kMenu,
       with(list_in_settings, 3, {}, 1), 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check_text_sections(text_source(c.commands, c.menu, c.panels)), c.expected) << c.what;
  }
}

TEST(InterfaceChain, TextLayoutIsReadAndChecked) {
  const InterfaceLayout layout = read_interface_layout(text_source(kCommands));
  ASSERT_EQ(layout.error, u"");
  EXPECT_TRUE(layout.has_menu);
  EXPECT_EQ(layout.commands.size(), 2u);
  EXPECT_EQ(layout.menu.size(), 4u);
  ASSERT_EQ(layout.toolbars.size(), 1u);
  EXPECT_EQ(layout.toolbars[0].buttons.size(), 2u);

  // A bare id that names no command is hidden and the layout stays usable.
  const InterfaceLayout hidden =
      read_interface_layout(text_source(kCommands, with(kMenu, 9, {u"Элемент: Код", u"0000000C"})));
  ASSERT_EQ(hidden.error, u"");
  EXPECT_FALSE(hidden.menu.back().visible);
  ASSERT_EQ(hidden.diagnostics.size(), 1u);
  EXPECT_EQ(hidden.diagnostics[0].code, u"command-unavailable");
  EXPECT_EQ(hidden.diagnostics[0].message, u"0000000C");

  struct Case {
    const char* what;
    InterfaceSource source;
    std::u16string error;
  };
  InterfaceSource no_panels = text_source(kCommands);
  no_panels.has_panels = false;
  const std::vector<Case> cases = {
      {"a text missing", no_panels,
       u"Разметка интерфейса неполная: необходимы целые потоки Commands, Menu и Panels из "
       u"1Zu7.MD."},
      {"braces open", text_source(kCommands, with(kMenu, 9, {}, 1)),
       u"Разметка интерфейса повреждена: незакрытая секция или строка."},
      {"header damaged", text_source(with(kCommands, 1, {u"Тип: Другой"}, 1)),
       u"interface_type_invalid"},
      {"subordinate", subordinate(u"Кассир", u"Общий", {}), u"interface_root_required"},
      {"menu section", text_source(kCommands, with(kMenu, 6, {u"Лишняя"})),
       u"Разметка интерфейса повреждена: неверная секция Menu."},
      {"toolbar section", text_source(kCommands, kMenu, with(kPanels, 4, {u"Приход"})),
       u"Разметка интерфейса повреждена: неверная секция Panels."},
      {"menu key names no command",
       text_source(kCommands, with(kMenu, 9, {u"Элемент: Нет", u"Нет.Такой"})),
       u"Разметка интерфейса повреждена: неполная или повторная запись "
       u"[menu-command-unresolved: Нет.Такой]."},
      {"toolbar key names no command",
       text_source(kCommands, kMenu, with(kPanels, 7, {u"Отчет"}, 1)),
       u"Разметка интерфейса повреждена: неполная или повторная запись "
       u"[toolbar-command-unresolved: Отчет]."},
  };
  for (const Case& c : cases) {
    InterfaceSource source = c.source;
    if (std::string(c.what) == "subordinate") {
      source.menu_text = crlf_text(kMenu);
      source.panels_text = crlf_text(kPanels);
      source.has_menu = source.has_panels = true;
    }
    const InterfaceLayout failed = read_interface_layout(source);
    EXPECT_EQ(failed.error, c.error) << c.what;
    EXPECT_FALSE(failed.has_menu) << c.what;
  }
}

// Visibility of commands, menu entries and toolbar buttons, in that order.
std::vector<bool> visibility(const InterfaceLayout& layout) {
  std::vector<bool> flags;
  for (const InterfaceCommand& command : layout.commands) flags.push_back(command.visible);
  for (const MenuEntry& entry : layout.menu) flags.push_back(entry.visible);
  for (const Toolbar& toolbar : layout.toolbars) {
    for (const ToolbarButton& button : toolbar.buttons) flags.push_back(button.visible);
  }
  return flags;
}

TEST(InterfaceChain, SubordinateAppliesToItsParent) {
  const InterfaceSource main = text_source(kCommands);
  const InterfaceLayout alone = read_interface_chain({main});
  EXPECT_EQ(alone.error, u"");
  EXPECT_EQ(visibility(alone), visibility(read_interface_layout(main)));
  EXPECT_EQ(alone.name, u"Общий");

  // The mask writes the line break as "~~"; the command holds it as written too.
  const InterfaceLayout cashier =
      read_interface_chain({main, subordinate(u"Кассир", u"Общий", {u"Отчет: a~~b"})});
  ASSERT_EQ(cashier.error, u"");
  EXPECT_TRUE(cashier.has_menu);
  EXPECT_EQ(cashier.name, u"Кассир");
  EXPECT_EQ(cashier.commands_location, u"Интерфейсы/Кассир/Команды.txt");
  EXPECT_EQ(cashier.panels_location, u"Интерфейсы/Общий/Панели.txt");
  EXPECT_TRUE(cashier.disable_operations_menu);
  // Commands (Отчет, Приход), menu (root, Документы, Приход, Отчет), buttons (Приход, Отчет).
  EXPECT_EQ(visibility(cashier),
            (std::vector<bool>{false, true, true, true, true, false, true, false}));

  // A second link names the first subordinate and may mask a masked command again.
  const InterfaceLayout trainee =
      read_interface_chain({main, subordinate(u"Кассир", u"Общий", {u"Отчет: a~~b"}),
                            subordinate(u"Стажёр", u"Кассир", {u"Отчет: a~~b", u"Приход:"})});
  ASSERT_EQ(trainee.error, u"");
  EXPECT_EQ(trainee.name, u"Стажёр");
  EXPECT_EQ(visibility(trainee),
            (std::vector<bool>{false, false, true, true, false, false, false, false}));
  EXPECT_EQ(trainee.menu.size(), 4u);
}

TEST(InterfaceChain, BrokenChainsAreRefused) {
  const InterfaceSource main = text_source(kCommands);
  const std::u16string mismatch = u"interface_parent_mismatch_or_child_layout_forbidden";
  const std::u16string unknown_mask =
      u"Маска подчинённого интерфейса ссылается на неизвестную команду.";
  const std::u16string no_commands = u"Команды подчинённого интерфейса отсутствуют или повреждены.";

  InterfaceSource with_menu = subordinate(u"Кассир", u"Общий", {});
  with_menu.has_menu = true;
  InterfaceSource without_commands = subordinate(u"Кассир", u"Общий", {});
  without_commands.has_commands = false;
  InterfaceSource open_brace = subordinate(u"Кассир", u"Общий", {u"{"});

  struct Case {
    const char* what;
    std::vector<InterfaceSource> chain;
    std::u16string error;
  };
  const std::vector<Case> cases = {
      {"empty chain", {}, u"Цепочка интерфейсов пуста."},
      {"main unreadable",
       {text_source(kCommands, kMenu, {}), subordinate(u"К", u"Общий", {})},
       u"Разметка интерфейса повреждена: неверная секция Panels."},
      {"parent in another letter case", {main, subordinate(u"Кассир", u"общий", {})}, mismatch},
      {"second link names the main interface",
       {main, subordinate(u"Кассир", u"Общий", {}), subordinate(u"Стажёр", u"Общий", {})},
       mismatch},
      {"main interface as a link", {main, main}, mismatch},
      {"a link with a menu of its own", {main, with_menu}, mismatch},
      {"a link without commands", {main, without_commands}, no_commands},
      {"a link with open braces", {main, open_brace}, no_commands},
      {"header damaged",
       {main, subordinate(u"Кассир", u"Общий", {u"Отчет:", u"Отчет:"})},
       u"interface_mask_duplicate"},
      {"mask names no command",
       {main, subordinate(u"Кассир", u"Общий", {u"Отчет:"})},
       unknown_mask},
  };
  for (const Case& c : cases) {
    const InterfaceLayout layout = read_interface_chain(c.chain);
    EXPECT_EQ(layout.error, c.error) << c.what;
    EXPECT_FALSE(layout.has_menu) << c.what;
  }

  // A failed link leaves the layout as far as it got.
  const InterfaceLayout partial = read_interface_chain(
      {main, subordinate(u"Кассир", u"Общий", {u"Приход:"}), subordinate(u"Х", u"Общий", {})});
  EXPECT_EQ(partial.error, mismatch);
  EXPECT_EQ(partial.name, u"Кассир");
  EXPECT_FALSE(partial.commands[1].visible);
}

TEST(InterfaceChain, BinarySubordinateMasksBinaryParent) {
  using stream_fixture::Bytes;
  Bytes commands = stream_fixture::commands_head();
  commands.u32(2);
  stream_fixture::command(commands, 1, u"Отчет", u"Год");
  stream_fixture::command(commands, 2, u"Приход");
  Bytes menu;
  menu.u32(1).u32(2).u32(1).str(u"Отчет").u32(2).str(u"Приход");
  InterfaceSource main;
  main.name = u"Общий";
  main.binary = true;
  main.commands_stream = commands.data;
  main.menu_stream = menu.data;
  main.has_commands = main.has_menu = true;

  Bytes mask = stream_fixture::commands_head(u"Общий", 1, 1);
  mask.str(u"").u32(1).str(u"Отчет").str(u"Год");
  InterfaceSource sub;
  sub.name = u"Кассир";
  sub.binary = sub.subordinate = sub.has_commands = true;
  sub.commands_stream = mask.data;

  const InterfaceLayout layout = read_interface_chain({main, sub});
  ASSERT_EQ(layout.error, u"");
  EXPECT_EQ(layout.name, u"Кассир");
  EXPECT_TRUE(layout.use_when_authorization_disabled);
  EXPECT_EQ(visibility(layout), (std::vector<bool>{false, true, true, false, true}));

  mask.data.push_back(0);
  sub.commands_stream = mask.data;
  EXPECT_EQ(read_interface_chain({main, sub}).error, u"interface_commands_tail");
}

TEST(InterfaceChain, HexCommandKeys) {
  for (const char16_t* key : {u"0", u"aBcDeF09", u"ffffffff"}) EXPECT_TRUE(is_hex_command_key(key));
  for (const char16_t* key : {u"", u"123456789", u"0x1", u"g", u"Отчет"}) {
    EXPECT_FALSE(is_hex_command_key(key)) << std::u16string(key).size();
  }
  const InterfaceLayout failed = make_failed_layout(u"Ошибка");
  EXPECT_EQ(failed.error, u"Ошибка");
  EXPECT_TRUE(failed.name.empty() && failed.menu.empty() && !failed.has_menu);
}

}  // namespace
}  // namespace pelmora77::interface_layout

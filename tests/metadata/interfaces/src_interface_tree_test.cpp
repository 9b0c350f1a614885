// The user's interface found, checked and read from the "Интерфейсы" folder of a source tree.
#include "metadata/interfaces/src_interface_tree.h"

#include "core/text/text.h"
#include "metadata/compound/cp1251_encoder.h"
#include "tests/metadata/interfaces/interface_text_fixture.h"
#include "tests/support/links.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pelmora77::interface_layout {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::u16string>;
using text_fixture::crlf_text;

void write_text(const fs::path& file, const Lines& lines) {
  fs::create_directories(file.parent_path());
  test::write_file(file, text::encode_cp1251(crlf_text(lines)));
}

Lines main_commands(const std::u16string& name, bool by_default = true) {
  return {
      u"Контейнер: Интерфейсы",
      u"Тип: Основной",
      u"ИмяИнтерфейса: " + name,
      std::u16string(u"ИспользоватьПриОтключеннойАвторизации: ") + (by_default ? u"Да" : u"Нет"),
      u"{",
      u"00000001:",
      u"{",
      u"Команда: Отчет",
      u"}",
      u"00000002:",
      u"{",
      u"Команда: Приход",
      u"}",
      u"}"};
}

Lines subordinate_commands(const std::u16string& name, const std::u16string& parent) {
  return {u"Контейнер: Интерфейсы",
          u"Тип: Подчинённый",
          u"ИмяИнтерфейса: " + name,
          u"Родитель: " + parent,
          u"{",
          u"Отчет:",
          u"}"};
}

const Lines kTreeMenu = {u"ГлавноеМеню:", u"{", u"Элемент: Отчет", u"Отчет", u"}"};
const Lines kTreePanels = {u"Панель: Основная", u"{", u"Кнопок: 1", u"}",
                           u"Кнопки:",          u"{", u"Приход",    u"}"};

// A main interface folder with its three texts.
void write_main(const fs::path& folder, const std::u16string& name, bool by_default = true) {
  write_text(folder / u"Команды.txt", main_commands(name, by_default));
  write_text(folder / u"Меню.txt", kTreeMenu);
  write_text(folder / u"Панели.txt", kTreePanels);
}

fs::path interfaces_of(const test::TempDir& base) { return base / u"Интерфейсы"; }

TEST(SrcInterfaceTree, MainAndSubordinateAreReadAsOneChain) {
  test::TempDir base;
  const fs::path main = interfaces_of(base) / u"Общий";
  write_main(main, u"Общий");
  write_text(main / u"Кладовщик" / u"Команды.txt", subordinate_commands(u"Кладовщик", u"Общий"));

  const InterfaceLayout common = enumerate_src_interfaces(test::wide(base.path()), u"");
  ASSERT_EQ(common.error, u"");
  EXPECT_EQ(common.name, u"Общий");
  ASSERT_EQ(common.commands.size(), 2u);
  EXPECT_TRUE(common.commands[0].visible);
  EXPECT_EQ(fs::path(common.commands_location), fs::path(u"Интерфейсы/Общий/Команды.txt"));
  EXPECT_EQ(fs::path(common.panels_location), fs::path(u"Интерфейсы/Общий/Панели.txt"));
  EXPECT_FALSE(common.has_bitmap);

  const InterfaceLayout clerk = enumerate_src_interfaces(test::wide(base.path()), u"кладовщик");
  ASSERT_EQ(clerk.error, u"");
  EXPECT_EQ(clerk.name, u"Кладовщик");
  ASSERT_EQ(clerk.commands.size(), 2u);
  EXPECT_FALSE(clerk.commands[0].visible);  // masked by the subordinate
  EXPECT_TRUE(clerk.commands[1].visible);
}

TEST(SrcInterfaceTree, SrcRootIsTheBaseOrItsSrcFolder) {
  test::TempDir base;
  write_main(base / u"Src" / u"Интерфейсы" / u"Внутренний", u"Внутренний");
  EXPECT_EQ(enumerate_src_interfaces(test::wide(base.path()), u"").name, u"Внутренний");
  // A direct interfaces folder wins over the one inside Src.
  write_main(interfaces_of(base) / u"Прямой", u"Прямой");
  EXPECT_EQ(enumerate_src_interfaces(test::wide(base.path()), u"").name, u"Прямой");
}

TEST(SrcInterfaceTree, EmptyFolderGivesTheDefaultLayoutOnlyWithoutARequestedName) {
  test::TempDir base;
  EXPECT_EQ(enumerate_src_interfaces(test::wide(base.path()), u"").error,
            u"Каталог интерфейсов Src отсутствует или небезопасен.");
  fs::create_directories(interfaces_of(base));
  const InterfaceLayout empty = enumerate_src_interfaces(test::wide(base.path()), u"");
  EXPECT_EQ(empty.error, u"");
  EXPECT_TRUE(empty.has_menu && empty.disable_operations_menu &&
              empty.use_when_authorization_disabled);
  EXPECT_EQ(enumerate_src_interfaces(test::wide(base.path()), u"Общий").error,
            u"В Src отсутствует выбранный логический интерфейс.");
  // A folder without interfaces is not empty: the default rule then finds no candidate.
  fs::create_directories(interfaces_of(base) / u"Пусто");
  EXPECT_EQ(enumerate_src_interfaces(test::wide(base.path()), u"").error,
            u"interface_default_missing_or_ambiguous");
}

TEST(SrcInterfaceTree, BrokenTreesFailEverySelection) {
  struct Case {
    const char* what;
    void (*build)(const fs::path& interfaces);
    std::u16string error;
  };
  const std::vector<Case> cases = {
      {"main interface one level too deep",
       [](const fs::path& in) {
         write_main(in / u"Общий", u"Общий");
         write_main(in / u"Общий" / u"Второй", u"Второй", false);
       },
       u"interface_parent_path_mismatch"},
      {"folder not named after the interface",
       [](const fs::path& in) { write_main(in / u"Другое", u"Общий"); },
       u"interface_parent_path_mismatch"},
      {"bitmap in a subordinate folder",
       [](const fs::path& in) {
         write_main(in / u"Общий", u"Общий");
         write_text(in / u"Общий" / u"Б" / u"Команды.txt", subordinate_commands(u"Б", u"Общий"));
         test::write_file(in / u"Общий" / u"Б" / u"Панели.bmp", "BM");
       },
       u"child_layout_forbidden"},
      {"names that differ only in case",
       [](const fs::path& in) {
         write_main(in / u"Общий", u"Общий");
         // Another folder: on Windows the two spellings would be one folder.
         write_main(in / u"Второй", u"ОБЩИЙ");
       },
       u"В Src повторяется логическое имя интерфейса."},
      {"subordinate whose parent is absent",
       [](const fs::path& in) {
         write_main(in / u"Общий", u"Общий");
         write_text(in / u"Общий" / u"Б" / u"Команды.txt", subordinate_commands(u"Б", u"Нет"));
       },
       u"interface_parent_missing"},
      // The header reader refuses these before the tree's own checks see them.
      {"main interface with a parent",
       [](const fs::path& in) {
         Lines lines = main_commands(u"Общий");
         lines.insert(lines.begin() + 3, u"Родитель: Другой");
         write_text(in / u"Общий" / u"Команды.txt", lines);
       },
       u"interface_header_missing"},
      {"header without a name",
       [](const fs::path& in) {
         write_text(in / u"Общий" / u"Команды.txt",
                    {u"Контейнер: Интерфейсы", u"Тип: Основной", u"{", u"}"});
       },
       u"interface_header_missing"},
      {"commands file not in Windows-1251 text rules",
       [](const fs::path& in) {
         fs::create_directories(in / u"Общий");
         test::write_file(in / u"Общий" / u"Команды.txt", "\xEF\xBB\xBFx\r\n");
       },
       u"Не удалось прочитать Команды.txt интерфейса Src."},
  };
  for (const Case& c : cases) {
    test::TempDir base;
    c.build(interfaces_of(base));
    EXPECT_EQ(enumerate_src_interfaces(test::wide(base.path()), u"Общий").error, c.error) << c.what;
  }
}

TEST(SrcInterfaceTree, MainInterfaceWithoutMenuIsSelectedAndTheReaderReportsIt) {
  test::TempDir base;
  write_text(interfaces_of(base) / u"Общий" / u"Команды.txt", main_commands(u"Общий"));
  const InterfaceLayout layout = enumerate_src_interfaces(test::wide(base.path()), u"");
  EXPECT_NE(layout.error, u"");
  EXPECT_NE(layout.error, u"В Src отсутствует выбранный логический интерфейс.");
  EXPECT_FALSE(layout.has_menu);
}

TEST(SrcInterfaceTree, ChainOfSixtyThreeSubordinatesIsResolvedAndSixtyFourIsNot) {
#ifdef _WIN32
  GTEST_SKIP() << "64 nested folders run past the Windows path length limit";
#endif
  test::TempDir base;
  fs::path folder = interfaces_of(base) / u"Общий";
  write_main(folder, u"Общий");
  std::u16string parent = u"Общий";
  for (int level = 1; level <= 64; ++level) {
    const std::u16string name = u"П" + utf8_to_utf16(std::to_string(level));
    folder /= name;
    write_text(folder / u"Команды.txt", subordinate_commands(name, parent));
    parent = name;
  }
  EXPECT_EQ(enumerate_src_interfaces(test::wide(base.path()), u"П63").error, u"");
  EXPECT_EQ(enumerate_src_interfaces(test::wide(base.path()), u"П64").error,
            u"Цепочка интерфейсов Src не достигает основного интерфейса.");
}

TEST(SrcInterfaceTree, LinkAnywhereBelowTheFolderFailsTheCall) {
  test::TempDir base;
  write_main(interfaces_of(base) / u"Общий", u"Общий");
  fs::create_directories(base / u"снаружи");
  fs::create_directories(interfaces_of(base) / u"Пусто");
  if (!test::make_folder_link(base / u"снаружи", interfaces_of(base) / u"Пусто" / u"ссылка")) {
    GTEST_SKIP() << "this system cannot make a folder link";
  }
  EXPECT_EQ(enumerate_src_interfaces(test::wide(base.path()), u"").error,
            u"Дерево интерфейсов Src содержит точку повторного анализа.");
}

// The demo base's interface as the launcher's shell will show it.
TEST(SrcInterfaceTree, DemoBaseInterfaceIsFoundAndRead) {
  const fs::path demo = test::source_folder() / ".." / "tools" / "demo_base";
  const InterfaceLayout layout = enumerate_src_interfaces(test::wide(demo), u"");
  ASSERT_EQ(layout.error, u"");
  EXPECT_EQ(layout.name, u"Общий");
  EXPECT_TRUE(layout.use_when_authorization_disabled);
  EXPECT_FALSE(layout.disable_operations_menu);
  EXPECT_TRUE(layout.diagnostics.empty());

  std::vector<std::u16string> commands;
  for (const InterfaceCommand& command : layout.commands) commands.push_back(command_key(command));
  EXPECT_EQ(commands, (Lines{u"Справочник.Товары.Открыть", u"Справочник.Контрагенты.Открыть",
                             u"Справочник.Склады.Открыть", u"Документ.Приход.Ввести",
                             u"Документ.Расход.Ввести", u"Журнал.Основной.Открыть",
                             u"Отчет.Остатки.Открыть"}));

  struct Item {
    std::u16string caption, command;
    uint32_t parent;
    bool submenu, separator;
  };
  const std::vector<Item> menu = {
      {u"", u"", kNoMenuParent, true, false},
      {u"Справочники", u"", 0, true, false},
      {u"Товары", u"Справочник.Товары.Открыть", 1, false, false},
      {u"Контрагенты", u"Справочник.Контрагенты.Открыть", 1, false, false},
      {u"Склады", u"Справочник.Склады.Открыть", 1, false, false},
      {u"Документы", u"", 0, true, false},
      {u"Приход", u"Документ.Приход.Ввести", 5, false, false},
      {u"Расход", u"Документ.Расход.Ввести", 5, false, false},
      {u"", u"", 5, false, true},
      {u"Журнал документов", u"Журнал.Основной.Открыть", 5, false, false},
      {u"Отчеты", u"", 0, true, false},
      {u"Остатки", u"Отчет.Остатки.Открыть", 10, false, false},
  };
  ASSERT_EQ(layout.menu.size(), menu.size());
  for (size_t i = 0; i < menu.size(); ++i) {
    const MenuEntry& entry = layout.menu[i];
    EXPECT_EQ(entry.caption, menu[i].caption) << i;
    EXPECT_EQ(entry.command, menu[i].command) << i;
    EXPECT_EQ(entry.parent, menu[i].parent) << i;
    EXPECT_EQ(entry.submenu, menu[i].submenu) << i;
    EXPECT_EQ(entry.separator, menu[i].separator) << i;
    EXPECT_TRUE(entry.visible) << i;
  }

  ASSERT_EQ(layout.toolbars.size(), 1u);
  const Toolbar& panel = layout.toolbars[0];
  EXPECT_EQ(panel.name, u"Основная");
  std::vector<std::u16string> buttons;
  for (const ToolbarButton& button : panel.buttons) {
    EXPECT_FALSE(button.separator);
    buttons.push_back(button.command);
  }
  EXPECT_EQ(buttons, (Lines{u"Справочник.Товары.Открыть", u"Документ.Приход.Ввести",
                            u"Документ.Расход.Ввести", u"Журнал.Основной.Открыть",
                            u"Отчет.Остатки.Открыть"}));
}

}  // namespace
}  // namespace pelmora77::interface_layout

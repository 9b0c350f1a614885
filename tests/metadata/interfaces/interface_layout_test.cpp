// Command keys, command matching and the shared line helpers of the interface readers.
#include "metadata/interfaces/interface_layout.h"

#include <gtest/gtest.h>

#include <iterator>

namespace pelmora77::interface_layout {
namespace {

InterfaceCommand command_of(std::u16string name, std::u16string parameter) {
  InterfaceCommand command;
  command.name = std::move(name);
  command.parameter = std::move(parameter);
  return command;
}

TEST(InterfaceLayout, NewRecordsAreEmptyAndVisibleWhereShown) {
  const InterfaceLayout layout;
  EXPECT_TRUE(layout.commands.empty() && layout.menu.empty() && layout.error.empty());
  EXPECT_FALSE(layout.has_menu || layout.has_bitmap || layout.disable_operations_menu);
  EXPECT_TRUE(InterfaceCommand{}.visible);
  EXPECT_EQ(MenuEntry{}.parent, kNoMenuParent);
  EXPECT_TRUE(Toolbar{}.visible);
  EXPECT_FALSE(Toolbar{}.new_row);
}

TEST(InterfaceLayout, CommandMatchingTable) {
  struct Case {
    std::u16string name, parameter, key;
    bool matches;
  };
  const Case cases[] = {
      {u"Отчет", u"", u"Отчет", true},
      {u"Отчет", u"", u"Отчет:", true},
      {u"Отчет", u"A", u"Отчет:A", true},
      {u"Отчет", u"A", u"Отчет", false},
      {u"Отчет", u"a\nb", u"Отчет:a~~b", true},
      {u"Отчет", u"a~~b", u"Отчет:a~~b", true},
      {u"Отчет", u"a~~b", u"Отчет:a\nb", true},
      {u"Отчет", u"A", u"отчет:A", false},
      {u"Отчет", u"a", u"Отчет:A", false},
      {u"Отчет", u"A:B", u"Отчет:A:B", true},
      {u"", u"", u"", true},
      {u"Отчет", u"", u"", false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(command_matches(command_of(c.name, c.parameter), c.key), c.matches) << "case " << i;
  }
}

TEST(InterfaceLayout, CommandKeyAndFindTakeTheFirstMatch) {
  EXPECT_EQ(command_key(command_of(u"Отчет", u"")), u"Отчет");
  EXPECT_EQ(command_key(command_of(u"Отчет", u"1")), u"Отчет:1");
  InterfaceLayout layout;
  layout.commands = {command_of(u"Отчет", u"a~~b"), command_of(u"Отчет", u"a\nb"),
                     command_of(u"Отчет", u"")};
  layout.commands[0].id = u"first";
  EXPECT_EQ(find_command(layout, u"Отчет:a\nb")->id, u"first");
  EXPECT_EQ(find_command(layout, u"Отчет"), &layout.commands[2]);
  EXPECT_EQ(find_command(layout, u"Журнал"), nullptr);
}

TEST(InterfaceLayout, DecodeLineBreaks) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"", u""},       {u"a~b", u"a~b"},   {u"a~~b", u"a\nb"},
      {u"~~~", u"\n~"}, {u"~~~~", u"\n\n"}, {u"x~~~~~y", u"x\n\n~y"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(decode_line_breaks(input), expected);
}

TEST(InterfaceLayout, CanonicalNameUpperCasesAnyLetters) {
  EXPECT_EQ(canonical_name(u""), u"");
  EXPECT_EQ(canonical_name(u"Общий ёж abc"), u"ОБЩИЙ ЁЖ ABC");
  EXPECT_EQ(canonical_name(u"00ab12cd:"), u"00AB12CD:");
}

TEST(InterfaceLayout, TrimValueAndLines) {
  EXPECT_EQ(trim_whitespace(u" \t Меню \r"), u"Меню");
  EXPECT_EQ(trim_whitespace(u"\u3000x y\u2029"), u"x y");
  EXPECT_EQ(trim_whitespace(u"  "), u"");
  EXPECT_EQ(value_after_key(u"Тип:  Основной \r", u"Тип:"), u"Основной");
  EXPECT_EQ(value_after_key(u"Тип:", u"Тип:"), u"");
  EXPECT_EQ(nonempty_trimmed_lines(u" a \r\n\r\n  \n b\r\n"),
            (std::vector<std::u16string>{u"a", u"b"}));
  EXPECT_TRUE(nonempty_trimmed_lines(u"").empty());
  EXPECT_EQ(split_text_lines(u"a\n\nb\n").size(), 3u);
  EXPECT_EQ(split_text_lines(u"a\n\nb\n \n").size(), 4u);
}

TEST(InterfaceLayout, CommandIdLines) {
  const std::pair<std::u16string, bool> cases[] = {
      {u"0000ABCD:", true}, {u"deadbeef:", true},  {u"12aB34cD:", true},
      {u"0000ABCD", false}, {u"0000ABCG:", false}, {u"0000ABCD: ", false},
      {u"000ABCD:", false}, {u"0000ABC :", false}, {u"", false},
  };
  for (const auto& [line, accepted] : cases) EXPECT_EQ(is_command_id_line(line), accepted);
}

TEST(InterfaceLayout, BracesBalanced) {
  const std::pair<std::u16string, bool> cases[] = {
      {u"", true},
      {u"}\r\n{\r\n", false},
      {u"  {  \r\n}\r\n", true},
      {u"{\n{\n}\n", false},
      {u"{\n x{\n}\n", true},
      {u"a\n{\nb\n}\nc", true},
      {u"{\n}\n}\n{\n", false},
  };
  for (const auto& [text, balanced] : cases) EXPECT_EQ(braces_balanced(text), balanced);
}

TEST(InterfaceLayout, CommitKeepsDistinctPairsAndDropsRepeats) {
  InterfaceLayout layout;
  PendingCommandState state(layout);
  commit_pending_command(state);  // nothing pending
  EXPECT_TRUE(layout.commands.empty() && layout.diagnostics.empty());

  for (const char16_t* parameter : {u"1", u"2", u"1"}) {
    state.pending = true;
    state.command.id = u"00000001";
    state.command.name = u"Отчет";
    state.command.parameter = parameter;
    state.command.visible = false;
    commit_pending_command(state);
    EXPECT_FALSE(state.pending);
    EXPECT_TRUE(state.command.name.empty() && state.command.id.empty());
    EXPECT_TRUE(state.command.visible);
  }
  state.pending = true;
  state.command.hint = u"без имени";
  commit_pending_command(state);

  ASSERT_EQ(layout.commands.size(), 2u);
  EXPECT_EQ(layout.commands[0].parameter, u"1");
  EXPECT_EQ(layout.commands[1].parameter, u"2");
  EXPECT_FALSE(layout.commands[1].visible);
  ASSERT_EQ(layout.diagnostics.size(), 2u);
  EXPECT_EQ(layout.diagnostics[0].code, u"command-duplicate");
  EXPECT_EQ(layout.diagnostics[0].message, u"Повтор команды пропущен: Отчет");
  EXPECT_EQ(layout.diagnostics[1].code, u"command-missing-name");
  EXPECT_EQ(layout.diagnostics[1].message, u"Запись команды без поля «Команда» пропущена.");
}

}  // namespace
}  // namespace pelmora77::interface_layout

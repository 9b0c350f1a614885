// The user's interface chosen among the interface containers of the configuration file.
#include "metadata/interfaces/interface_selection.h"

#include "tests/metadata/interfaces/interface_stream_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmora77::interface_layout {
namespace {

using stream_fixture::Bytes;

InterfaceSource main_interface(const std::u16string& name, bool without_authorization) {
  Bytes commands = stream_fixture::commands_head(u"", 0, without_authorization ? 1 : 0);
  commands.u32(1);
  stream_fixture::command(commands, 1, u"Отчет");
  Bytes menu;
  menu.u32(1).u32(1).u32(1).str(u"Отчет");
  InterfaceSource source;
  source.name = name;
  source.binary = true;
  source.commands_stream = commands.data;
  source.menu_stream = menu.data;
  source.has_commands = source.has_menu = true;
  return source;
}

InterfaceSource subordinate_interface(const std::u16string& name, const std::u16string& parent,
                                      bool without_authorization = false) {
  Bytes commands = stream_fixture::commands_head(parent, 0, without_authorization ? 1 : 0);
  commands.str(u"").u32(0);
  InterfaceSource source;
  source.name = name;
  source.binary = source.subordinate = source.has_commands = true;
  source.commands_stream = commands.data;
  return source;
}

TEST(InterfaceSelection, ChoosesByNameOrByDefaultRule) {
  struct Case {
    const char* what;
    std::vector<InterfaceSource> sources;
    std::u16string requested;
    std::u16string name;  // of the chosen layout, when no error
    std::u16string error;
  };
  InterfaceSource damaged = main_interface(u"Склад", false);
  damaged.commands_stream[0] = 9;
  const std::vector<Case> cases = {
      {"the one flagged interface", {main_interface(u"Бух", true)}, u"", u"Бух", u""},
      {"Общий among two flagged",
       {main_interface(u"Склад", true), main_interface(u"Общий", true)},
       u"",
       u"Общий",
       u""},
      {"two flagged, neither Общий",
       {main_interface(u"Склад", true), main_interface(u"Касса", true)},
       u"",
       u"",
       u"interface_default_missing_or_ambiguous"},
      {"none flagged",
       {main_interface(u"Общий", false)},
       u"",
       u"",
       u"interface_default_missing_or_ambiguous"},
      {"default name compared exactly",
       {main_interface(u"ОБЩИЙ", true), main_interface(u"Склад", true)},
       u"",
       u"",
       u"interface_default_missing_or_ambiguous"},
      {"requested name in another case",
       {main_interface(u"Общий", false)},
       u"общий",
       u"Общий",
       u""},
      {"names equal but for case",
       {main_interface(u"Общий", true), main_interface(u"ОБЩИЙ", false)},
       u"Общий",
       u"",
       u"interface_identity_conflict"},
      {"nameless interface", {main_interface(u"", true)}, u"", u"", u"interface_identity_conflict"},
      {"requested interface absent",
       {main_interface(u"Общий", true)},
       u"Склад",
       u"",
       u"interface_missing"},
      {"no interfaces, a name requested", {}, u"Общий", u"", u"interface_missing"},
      {"parent found in another case, refused by the chain",
       {subordinate_interface(u"Кассир", u"общий"), main_interface(u"Общий", true)},
       u"Кассир",
       u"Кассир",
       u"interface_parent_mismatch_or_child_layout_forbidden"},
      {"subordinate under main, parent named exactly",
       {subordinate_interface(u"Кассир", u"Общий", true), main_interface(u"Общий", false)},
       u"",
       u"Кассир",
       u""},
      {"parent absent",
       {subordinate_interface(u"Кассир", u"Бух"), main_interface(u"Общий", true)},
       u"Кассир",
       u"",
       u"interface_parent_missing"},
      {"own parent",
       {subordinate_interface(u"Кассир", u"Кассир", true)},
       u"",
       u"",
       u"interface_cycle"},
      {"three in a ring",
       {subordinate_interface(u"А", u"Б"), subordinate_interface(u"Б", u"В"),
        subordinate_interface(u"В", u"А"), main_interface(u"Общий", true)},
       u"А",
       u"",
       u"interface_cycle"},
      {"header damaged",
       {main_interface(u"Общий", true), damaged},
       u"",
       u"",
       u"interface_commands_schema"},
  };
  for (const Case& c : cases) {
    const InterfaceLayout layout = select_md_interface(c.sources, c.requested);
    EXPECT_EQ(layout.error, c.error) << c.what;
    if (c.error.empty()) {
      EXPECT_EQ(layout.name, c.name) << c.what;
      EXPECT_TRUE(layout.has_menu) << c.what;
      EXPECT_EQ(layout.commands.size(), 1u) << c.what;
    }
  }
}

TEST(InterfaceSelection, NoInterfacesAndNoNameGiveAnEmptyUsableLayout) {
  const InterfaceLayout layout = select_md_interface({}, u"");
  EXPECT_EQ(layout.error, u"");
  EXPECT_TRUE(layout.has_menu);
  EXPECT_TRUE(layout.disable_operations_menu);
  EXPECT_TRUE(layout.use_when_authorization_disabled);
  EXPECT_TRUE(layout.commands.empty() && layout.menu.empty() && layout.name.empty());
}

}  // namespace
}  // namespace pelmora77::interface_layout

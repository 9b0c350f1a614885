// The interface's main-menu entries prepared at session start from the demo base, with the
// layout loaded on demand, a command without two points, and layouts that cannot be read.
#include "app/shell/interface_entries.h"

#include <gtest/gtest.h>

#include "app/launcher/state/application_state.h"
#include "tests/app/startup/demo_session_fixture.h"

namespace pelmora77 {
namespace {

using test::DemoSession;
using test::utf8_text;

TEST(InterfaceEntries, TheDemoCommandsBecomeMainMenuEntries) {
  DemoSession session;
  State& state = session.state;
  std::u16string error;
  ASSERT_TRUE(prepare_interface_entries(state, &error)) << utf8_text(error);
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(state.layout_source_id, u"src-user-layout");
  EXPECT_EQ(state.user_layout.name, u"Общий");
  ASSERT_EQ(state.main_menu_entries.size(), 7u);
  const InterfaceObjectRef& first = state.main_menu_entries[0];
  EXPECT_EQ(first.identity, u"interface:Общий:1");
  EXPECT_EQ(first.kind, u"catalog");
  EXPECT_EQ(first.name, u"Товары");
  EXPECT_EQ(first.action, u"Открыть");
  EXPECT_EQ(first.caption, u"Открыть справочник товаров");
  EXPECT_EQ(first.source_label.rfind(u"Src/", 0), 0u);
  EXPECT_EQ(state.main_menu_entries[3].kind, u"document");
  EXPECT_EQ(state.main_menu_entries[3].action, u"Ввести");
  EXPECT_EQ(state.main_menu_entries[6].identity, u"interface:Общий:7");
  EXPECT_FALSE(state.navigator_entries.empty());
}

TEST(InterfaceEntries, OnlyCommandsWithTwoPointsAreRegistered) {
  DemoSession session;
  State& state = session.state;
  ASSERT_TRUE(prepare_interface_entries(state, nullptr));
  interface_layout::InterfaceCommand single;
  single.name = u"Справочник.Товары";
  state.user_layout.layout.commands.insert(state.user_layout.layout.commands.begin(), single);
  ASSERT_TRUE(prepare_interface_entries(state, nullptr));
  ASSERT_EQ(state.main_menu_entries.size(), 7u);
  EXPECT_EQ(state.main_menu_entries[0].identity, u"interface:Общий:1");
  EXPECT_EQ(state.main_menu_entries[0].name, u"Товары");
}

TEST(InterfaceEntries, ALayoutThatCannotBeReadStopsOrFallsBack) {
  {
    SCOPED_TRACE("damaged source tree interface");
    DemoSession session;
    session.put(u"Интерфейсы/Общий/Меню.txt", "ГлавноеМеню:\n{\n");
    std::u16string error;
    EXPECT_FALSE(prepare_interface_entries(session.state, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(session.state.main_menu_entries.empty());
  }
  {
    SCOPED_TRACE("configuration file without the runtime library");
    DemoSession session;
    session.state.source_root_accepted = false;
    session.state.configuration_authority = 2;
    std::u16string error;
    EXPECT_FALSE(prepare_interface_entries(session.state, &error));
    EXPECT_EQ(error, u"Не доступен API чтения разметки пользовательского интерфейса.");
    EXPECT_TRUE(session.state.user_interface_name.empty());
  }
  {
    SCOPED_TRACE("a loaded layout that was refused");
    DemoSession session;
    session.state.user_layout.error = u"interface_missing";
    std::u16string error;
    EXPECT_TRUE(prepare_interface_entries(session.state, &error));
    EXPECT_EQ(error, u"Разметка выбранного пользовательского интерфейса не прочитана из Src.");
    EXPECT_EQ(session.state.layout_status, error);
    EXPECT_TRUE(session.state.layout_source_id.empty());
  }
}

}  // namespace
}  // namespace pelmora77

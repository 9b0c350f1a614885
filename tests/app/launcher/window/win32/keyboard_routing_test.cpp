// The order in which the main loop's pre-filter offers keys, and the launch preparation scope.
#include "app/launcher/window/win32/keyboard_routing.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/launcher/state/user_registry.h"
#include "app/launcher/state/win32/launch_preparation.h"

namespace pelmora77 {
namespace {

std::string offered;

bool record(char name, const MSG& message) {
  offered += name;
  if (message.wParam == 'F') offered += "(F)";
  return false;
}

void set_keys(bool control, bool shift) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_CONTROL] = control ? 0x80 : 0;
  keys[VK_SHIFT] = shift ? 0x80 : 0;
  keys[VK_MENU] = 0;
  SetKeyboardState(keys);
}

TEST(KeyboardRouting, KeysReachTheRoutersInOrderAndCtrlF3SearchesAsCtrlF) {
  KeyboardRouters& routers = keyboard_routers();
  const KeyboardRouters saved = routers;
  routers.card = [](MSG& m) { return record('c', m); };
  routers.list_card_tabular = [](MSG& m) { return record('l', m); };
  routers.table_search = [](MSG& m) { return record('s', m); };
  routers.list_window = [](MSG& m) { return record('w', m); };
  routers.form = [](MSG& m) { return record('f', m); };
  MSG key{};
  key.message = WM_KEYDOWN;
  key.wParam = VK_F3;
  set_keys(true, false);
  offered.clear();
  EXPECT_FALSE(route_card_keyboard(key, nullptr));
  EXPECT_EQ(offered, "cls(F)swf");
  set_keys(true, true);
  offered.clear();
  route_card_keyboard(key, nullptr);
  EXPECT_EQ(offered, "clswf") << "Ctrl+Shift+F3 is no search";

  // Ctrl+F11 goes to a live, enabled shell and is consumed there; Ctrl+Shift+F11 is not.
  HWND shell = CreateWindowExW(0, L"STATIC", L"shell", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  State state(user_registry());
  state.shell_window = shell;
  key.wParam = VK_F11;
  set_keys(true, false);
  EXPECT_TRUE(route_card_keyboard(key, &state));
  set_keys(true, true);
  EXPECT_FALSE(route_card_keyboard(key, &state));
  set_keys(false, false);
  DestroyWindow(shell);
  routers = saved;
}

TEST(LaunchPreparation, DisablesTheLauncherUntilItEnds) {
  HWND launcher = CreateWindowExW(0, L"STATIC", L"launcher", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  State state(user_registry());
  state.launcher_window = launcher;
  {
    LaunchPreparation preparation = prepare_launch(state, BaseEntry{u"C:\\Base\\", u"База"});
    EXPECT_TRUE(state.launch_preparing);
    EXPECT_EQ(state.splash_controller, &preparation.splash());
    EXPECT_FALSE(IsWindowEnabled(launcher));
    EXPECT_EQ(preparation.splash_text(), L"База\nC:\\Base\\");
    EXPECT_EQ(preparation.splash().centre.x, 160);
  }
  EXPECT_FALSE(state.launch_preparing);
  EXPECT_EQ(state.splash_controller, nullptr);
  EXPECT_TRUE(IsWindowEnabled(launcher));
  DestroyWindow(launcher);
}

}  // namespace
}  // namespace pelmora77

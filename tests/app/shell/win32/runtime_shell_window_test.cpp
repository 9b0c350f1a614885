// The runtime shell in the test process over the demo session: its children, the demo
// interface's menu bar and toolbar (five buttons whose targets do not open yet, so disabled),
// the workspace host, and the exit-code requests with the close path they take.
#include "app/shell/win32/runtime_shell_window.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "app/launcher/state/win32/session_hooks.h"
#include "app/presentation/win32/modal_scope.h"
#include "app/shell/win32/runtime_window_registry.h"
#include "app/shell/win32/shell_menus.h"
#include "app/startup/interface_layout_loading.h"
#include "tests/app/startup/demo_session_fixture.h"

namespace pelmora77 {
namespace {

using test::DemoSession;
using test::utf8_text;

void pump_until_closed(const State& state) {
  const ULONGLONG deadline = GetTickCount64() + 10000;
  MSG message;
  while (state.shell_window != nullptr && GetTickCount64() < deadline) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(10);
  }
}

TEST(RuntimeShellWindow, ExitCodeRequests) {
  struct Case {
    UINT offset;
    int32_t code;
  };
  const Case cases[] = {{0x2B, 4},  {0x2D, 6},  {0x31, 10}, {0x32, 0},  {0x33, 11}, {0x34, 12},
                        {0x37, 20}, {0x3A, 18}, {0x3B, 0},  {0x3C, 19}, {0x3D, 0},  {0x3E, 0},
                        {0x3F, 22}, {0x40, 20}, {0x41, 20}, {0x42, 0},  {0x2A, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(exit_code_of_request(WM_APP + c.offset), c.code) << c.offset;
}

TEST(RuntimeShellWindow, TheDemoShellAndItsExitCodePath) {
  DemoSession session;
  State& state = session.state;
  std::u16string error;
  ASSERT_TRUE(load_user_interface_layout(state, &error)) << utf8_text(error);
  state.saved_use_main_window = true;
  ASSERT_TRUE(create_runtime_shell(state));
  HWND shell = static_cast<HWND>(state.shell_window);
  ASSERT_NE(shell, nullptr);
  wchar_t class_name[64] = {};
  GetClassNameW(shell, class_name, 64);
  EXPECT_STREQ(class_name, kRuntimeShellClass);
  EXPECT_TRUE(IsWindowEnabled(shell));  // no business session is pending

  HMENU bar = GetMenu(shell);
  ASSERT_NE(bar, nullptr);
  std::vector<std::string> menus;
  for (int i = 0; i < GetMenuItemCount(bar); ++i)
    menus.push_back(utf8_text(menu_item_text(bar, static_cast<UINT>(i))));
  EXPECT_EQ(menus, (std::vector<std::string>{"Файл", "Операции", "Справочники", "Документы",
                                             "Отчеты", "Настройка", "Окна", "Помощь"}));

  HWND toolbar = static_cast<HWND>(state.shell_toolbar);
  ASSERT_NE(toolbar, nullptr);
  ASSERT_EQ(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0), 5);
  // The panel's commands keep the ids the menu bar gave them.
  const int ids[] = {30000, 30003, 30004, 30005, 30006};
  for (int i = 0; i < 5; ++i) {
    TBBUTTON button{};
    SendMessageW(toolbar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button));
    EXPECT_EQ(button.idCommand, ids[i]);
    EXPECT_FALSE(SendMessageW(toolbar, TB_ISBUTTONENABLED, button.idCommand, 0));
  }
  EXPECT_NE(state.shell_content, nullptr);
  EXPECT_EQ(GetParent(static_cast<HWND>(state.shell_content)), shell);
  EXPECT_EQ(GetDlgCtrlID(static_cast<HWND>(state.shell_tabs)), kShellTabsId);
  EXPECT_EQ(GetDlgCtrlID(static_cast<HWND>(state.shell_close_all)), kShellCloseAllId);
  EXPECT_EQ(GetDlgCtrlID(static_cast<HWND>(state.shell_message_edit)), kShellMessageEditId);
  wchar_t status[256] = {};
  GetWindowTextW(static_cast<HWND>(state.shell_status), status, 256);
  EXPECT_EQ(std::wstring(status).rfind(L"Интерфейс пользователя загружен из ", 0), 0u);

  // A request the shell does not know changes nothing; a known one closes with its code.
  SendMessageW(shell, WM_APP + 0x32, 0, 0);
  EXPECT_EQ(state.exit_code, 0);
  SendMessageW(shell, WM_APP + 0x2B, 0, 0);
  EXPECT_EQ(state.exit_code, 4);
  pump_until_closed(state);
  EXPECT_FALSE(IsWindow(shell));
  EXPECT_EQ(state.shell_window, nullptr);
  EXPECT_EQ(state.shell_toolbar, nullptr);
  EXPECT_EQ(state.workspace, nullptr);
  EXPECT_FALSE(state.closing);
  // The session is ended: the model and the lock are released.
  EXPECT_EQ(state.model, nullptr);
  EXPECT_EQ(state.lock_file, nullptr);
}

void pump_for(DWORD milliseconds) {
  const ULONGLONG deadline = GetTickCount64() + milliseconds;
  MSG message;
  while (GetTickCount64() < deadline) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(10);
  }
}

// While the global module's own code waits in a dialog, "Закрыть активное окно" runs at once,
// while "Диагностический контур" is queued (once, though chosen twice) and runs when the start-up
// code has finished.
TEST(RuntimeShellWindow, CommandsWaitWhileTheGlobalModuleWaitsInADialog) {
  DemoSession session;
  State& state = session.state;
  state.saved_use_main_window = true;
  ASSERT_TRUE(create_runtime_shell(state));
  HWND shell = static_cast<HWND>(state.shell_window);
  HWND dialog = CreateWindowExW(0, L"STATIC", L"Диалог модуля", WS_POPUP, 0, 0, 10, 10, shell,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
  HWND card = CreateWindowExW(0, L"STATIC", L"Карточка", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  register_runtime_window(state, card, u"runtime.card", false, {});
  state.active_runtime_window = card;
  {
    presentation::ModalScope scope(dialog, shell);
    set_startup_suppression(true);
    SendMessageW(shell, WM_COMMAND, 45001, 0);
    SendMessageW(shell, WM_COMMAND, 45001, 0);
    SendMessageW(shell, WM_COMMAND, 45004, 0);
    EXPECT_FALSE(IsWindow(card));
    pump_for(200);
    EXPECT_FALSE(state.diagnostic_contour);
    set_startup_suppression(false);
    scope.end(false);
  }
  pump_for(400);
  EXPECT_TRUE(state.diagnostic_contour);
  DestroyWindow(dialog);
  SendMessageW(shell, WM_APP + 0x3C, 0, 0);
  pump_until_closed(state);
  EXPECT_EQ(state.exit_code, 19);
  EXPECT_EQ(state.shell_window, nullptr);
}

}  // namespace
}  // namespace pelmora77

// The registry of runtime windows and the classic workspace against real windows: instance
// numbers, reused handles, the tab strip after a prune, owned windows that refuse to close, and
// the workspace's tiling, minimized strip and maximized windows.
#include "app/shell/win32/runtime_window_registry.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/launcher/state/win32/session_hooks.h"
#include "app/shell/win32/workspace_window_manager.h"
#include "tests/app/launcher/state/fake_user_registry.h"

namespace pelmora77 {
namespace {

constexpr wchar_t kTestWindowClass[] = L"Pelmora77RegistryTestWindow";
constexpr wchar_t kRefusingProperty[] = L"Pelmora77.Test.RefuseClose";

LRESULT CALLBACK test_window_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_CLOSE) {
    if (GetPropW(window, kRefusingProperty) != nullptr) return 0;
    DestroyWindow(window);
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

void register_test_class() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = test_window_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
  wc.lpszClassName = kTestWindowClass;
  RegisterClassW(&wc);
}

HWND make_window(const wchar_t* title, DWORD style = WS_OVERLAPPEDWINDOW, HWND parent = nullptr,
                 int width = 300, int height = 200) {
  register_test_class();
  return CreateWindowExW(0, kTestWindowClass, title, style, 0, 0, width, height, parent, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

// The window's own visibility (the test's frame is never shown, so IsWindowVisible is false).
bool shown(HWND window) { return (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

std::vector<std::wstring> tab_texts(HWND tabs) {
  std::vector<std::wstring> texts;
  const auto count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t text[300] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 300;
    SendMessageW(tabs, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
    texts.emplace_back(text);
  }
  return texts;
}

class RuntimeWindowRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_TAB_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    frame_ = make_window(L"Оболочка");
    tabs_ = CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 300, 30, frame_,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
    state.shell_window = frame_;
    state.shell_tabs = tabs_;
  }
  void TearDown() override {
    for (const RuntimeWindowEntry& entry : state.runtime_windows)
      if (IsWindow(static_cast<HWND>(entry.window))) DestroyWindow(static_cast<HWND>(entry.window));
    if (state.workspace) state.workspace->detach_all();
    DestroyWindow(frame_);
  }

  test::FakeUserRegistry registry;
  State state{registry};
  HWND frame_ = nullptr;
  HWND tabs_ = nullptr;
};

TEST_F(RuntimeWindowRegistryTest, InstanceNumbersAndReusedHandles) {
  HWND first = make_window(L"Первое");
  HWND second = make_window(L"Второе");
  register_runtime_window(state, first, u"runtime.first", false, {});
  register_runtime_window(state, second, u"runtime.second", false, {});
  ASSERT_EQ(state.runtime_windows.size(), 2u);
  const RuntimeWindowInstance a = state.runtime_windows[0].instance;
  const RuntimeWindowInstance b = state.runtime_windows[1].instance;
  EXPECT_NE(a.number, 0u);
  EXPECT_EQ(b.number, a.number + 1);
  // Asked again, a window keeps its number; the reading never assigns one.
  EXPECT_EQ(take_runtime_window_instance(first), a);
  HWND fresh = make_window(L"Без номера");
  EXPECT_EQ(runtime_window_instance(fresh).number, 0u);
  EXPECT_EQ(runtime_window_instance(nullptr), RuntimeWindowInstance{});
  EXPECT_TRUE(is_runtime_window_instance(first, a.number));
  EXPECT_FALSE(is_runtime_window_instance(first, b.number));
  EXPECT_FALSE(is_runtime_window_instance(first, 0));
  EXPECT_TRUE(runtime_window_is_registered(state, first, a.number));
  EXPECT_FALSE(runtime_window_is_registered(state, fresh, 0));
  // A closed window's number dies with it: a later window on the same handle is another one.
  DestroyWindow(first);
  EXPECT_FALSE(is_runtime_window_instance(first, a.number));
  EXPECT_FALSE(runtime_window_is_registered(state, first, a.number));
  DestroyWindow(fresh);
}

TEST_F(RuntimeWindowRegistryTest, TheTabStripShowsTheLiveWindowsWithTheActiveOneSelected) {
  HWND first = make_window(L"Товары");
  HWND second = make_window(std::wstring(300, L'Я').c_str());
  HWND third = make_window(L"Приход");
  for (HWND window : {first, second, third})
    register_runtime_window(state, window, u"runtime.list", false, {});
  state.active_runtime_window = third;
  DestroyWindow(first);
  prune_closed_runtime_windows(state);
  ASSERT_EQ(state.runtime_windows.size(), 2u);
  const std::vector<std::wstring> texts = tab_texts(tabs_);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], std::wstring(255, L'Я'));  // at most 255 characters
  EXPECT_EQ(texts[1], L"Приход");
  EXPECT_EQ(SendMessageW(tabs_, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(list_open_runtime_windows(state), (std::vector<HWND>{second, third}));
  // Closing the active window forgets it and takes its number.
  const uint32_t number = state.runtime_windows[1].instance.number;
  close_runtime_window(state, third);
  EXPECT_EQ(state.active_runtime_window, nullptr);
  EXPECT_FALSE(is_runtime_window_instance(third, number));
  EXPECT_EQ(tab_texts(tabs_).size(), 1u);
  DestroyWindow(third);
}

TEST_F(RuntimeWindowRegistryTest, OwnedWindowsCloseFirstAndARefusalKeepsTheOwner) {
  HWND list = make_window(L"Список");
  HWND choice = make_window(L"Выбор");
  HWND opened = make_window(L"Открытое из списка");
  for (HWND window : {list, choice, opened})
    register_runtime_window(state, window, u"runtime.list", false, {});
  const RuntimeWindowInstance owner = take_runtime_window_instance(list);
  stamp_runtime_window(state, choice, owner, RuntimeWindowLink::choice);
  stamp_runtime_window(state, opened, owner, RuntimeWindowLink::opened_from);
  SetPropW(choice, kRefusingProperty, reinterpret_cast<HANDLE>(1));
  EXPECT_FALSE(close_owned_runtime_windows(state, list));
  EXPECT_TRUE(IsWindow(choice));
  RemovePropW(choice, kRefusingProperty);
  EXPECT_TRUE(close_owned_runtime_windows(state, list));
  EXPECT_FALSE(IsWindow(choice));
  // A window opened from the list is not the list's to close.
  EXPECT_TRUE(IsWindow(opened));
}

TEST_F(RuntimeWindowRegistryTest, TheLastWindowOfAKeptExternalSessionTellsTheLauncherOnce) {
  HWND launcher = make_window(L"Запуск");
  state.launcher_window = launcher;
  const auto notices = [launcher] {
    int count = 0;
    MSG message;
    while (PeekMessageW(&message, launcher, WM_APP + 0x7B, WM_APP + 0x7B, PM_REMOVE)) ++count;
    return count;
  };
  struct Case {
    const char* name;
    bool authorized;
    bool keep;
    bool closing;
    int notices;
  };
  const Case cases[] = {
      {"authorized and kept", true, true, false, 1},
      {"while the session shuts down", true, true, true, 0},
      {"without keeping the authorization", true, false, false, 0},
      {"without an authorized session", false, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.external_session_authorized = c.authorized;
    state.keep_authorization = c.keep;
    state.closing = c.closing;
    HWND first = make_window(L"Первое");
    HWND second = make_window(L"Второе");
    register_runtime_window(state, first, u"runtime.card", false, {});
    register_runtime_window(state, second, u"runtime.card", false, {});
    close_runtime_window(state, first);
    EXPECT_EQ(notices(), 0);  // one window is still open
    close_runtime_window(state, second);
    EXPECT_EQ(notices(), c.notices);
    DestroyWindow(first);
    DestroyWindow(second);
  }
  state.closing = false;
  DestroyWindow(launcher);
}

TEST_F(RuntimeWindowRegistryTest, ShutdownAsksEveryWindowAndARefusalKeepsTheSession) {
  HWND stubborn = make_window(L"Упрямое");
  HWND willing = make_window(L"Сговорчивое");
  register_runtime_window(state, stubborn, u"runtime.card", false, {});
  register_runtime_window(state, willing, u"runtime.card", false, {});
  SetPropW(stubborn, kRefusingProperty, reinterpret_cast<HANDLE>(1));
  EXPECT_FALSE(begin_session_shutdown(state));
  EXPECT_FALSE(state.closing);
  EXPECT_FALSE(IsWindow(willing));
  EXPECT_EQ(state.runtime_windows.size(), 1u);
  // While an operation runs, the windows are asked and the close waits for it.
  state.busy_depth = 1;
  EXPECT_FALSE(begin_session_shutdown(state));
  EXPECT_TRUE(state.closing);
  EXPECT_TRUE(state.deferred_close);
  state.busy_depth = 0;
  RemovePropW(stubborn, kRefusingProperty);
  EXPECT_TRUE(begin_session_shutdown(state));
  EXPECT_TRUE(state.closing);
  EXPECT_FALSE(state.deferred_close);
  EXPECT_TRUE(state.runtime_windows.empty());
}

TEST_F(RuntimeWindowRegistryTest, TheWorkspaceTilesMinimizesAndMaximizes) {
  SetWindowPos(frame_, nullptr, 0, 0, 1000, 700, SWP_NOZORDER);
  state.use_main_window = true;
  state.workspace = std::make_shared<WorkspaceWindowManager>();
  ASSERT_TRUE(state.workspace->create_host(frame_));
  WorkspaceWindowManager& workspace = *state.workspace;
  HWND host = workspace.host();
  MoveWindow(host, 0, 0, 600, 400, TRUE);
  std::vector<HWND> windows;
  for (const wchar_t* title : {L"Один", L"Два", L"Три", L"Четыре", L"Пять"}) {
    HWND window = make_window(title);
    register_runtime_window(state, window, u"runtime.card", true, {});
    windows.push_back(window);
  }
  ASSERT_EQ(workspace.managed_count(), 5u);
  EXPECT_EQ(GetParent(windows[0]), host);
  arrange_runtime_windows(state, true);
  // Five windows: three columns and two rows; the last column reaches the right edge.
  const std::vector<LayoutRect> cells = tile_cells({0, 0, 600, 400}, 5);
  for (size_t i = 0; i < windows.size(); ++i) {
    RECT r{};
    GetWindowRect(windows[i], &r);
    MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ((LayoutRect{r.left, r.top, r.right, r.bottom}), cells[i]) << i;
  }
  // Minimizing two windows hides them and takes a row of tiles from the area.
  SendMessageW(windows[0], WM_SYSCOMMAND, SC_MINIMIZE, 0);
  SendMessageW(windows[1], WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_FALSE(shown(windows[0]));
  EXPECT_EQ(workspace.minimized_count(), 2u);
  const RECT area = workspace.client_area(true);
  EXPECT_EQ(area.bottom, 370);
  // A maximized window covers the area without the strip and stays so through a relayout.
  SendMessageW(windows[2], WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  workspace.relayout(false);
  RECT r{};
  GetWindowRect(windows[2], &r);
  MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ((LayoutRect{r.left, r.top, r.right, r.bottom}), (LayoutRect{0, 0, 600, 370}));
  // Activating a minimized window restores it inside the workspace.
  activate_window(state, windows[0]);
  EXPECT_TRUE(shown(windows[0]));
  EXPECT_EQ(workspace.minimized_count(), 1u);
  EXPECT_EQ(state.active_runtime_window, windows[0]);
  EXPECT_EQ(workspace.active(), windows[0]);
  // A destroyed window leaves the workspace.
  DestroyWindow(windows[4]);
  EXPECT_EQ(workspace.managed_count(), 4u);
}

}  // namespace
}  // namespace pelmora77

// The launcher window in the test process: its sizes, the external-report rows, the settings
// commands, and its answers to the private messages, timers and session messages, observed
// through its handles. Message boxes it opens are read and closed by a UI driver.
#include "app/launcher/window/win32/launcher_window.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/launcher/state/user_registry.h"
#include "app/launcher/window/launcher_layout.h"
#include "app/presentation/win32/window_factory.h"
#include "tests/app/win32/ui_driver.h"
#include "tests/support/temp_dir.h"

namespace pelmora77 {
namespace {

using test::thread_window;
using test::UiDriver;

std::u16string u16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

// Pumps the thread's messages until the predicate holds or the time is up.
bool pump_until(const std::function<bool()>& done, DWORD timeout_ms = 10000) {
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  while (!done()) {
    if (GetTickCount64() > deadline) return false;
    test::pump_messages();
    Sleep(10);
  }
  return true;
}

// A stand-in shell window that refuses to close.
LRESULT CALLBACK stubborn_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_CLOSE) return 0;
  return DefWindowProcW(window, message, w, l);
}

class LauncherWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW launcher_class{};
    launcher_class.lpfnWndProc = launcher_window_proc;
    launcher_class.hInstance = GetModuleHandleW(nullptr);
    launcher_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    launcher_class.lpszClassName = kLauncherClass;
    RegisterClassW(&launcher_class);
    WNDCLASSW shell_class{};
    shell_class.lpfnWndProc = stubborn_proc;
    shell_class.hInstance = GetModuleHandleW(nullptr);
    shell_class.lpszClassName = L"PelmoraTestStubbornShell";
    RegisterClassW(&shell_class);
    saved_main_window = user_registry().read_dword(kSettingsKey, u"UseMainWindow");
    saved_keep = user_registry().read_dword(kSettingsKey, u"KeepExternalAuthorization");
  }
  void TearDown() override {
    if (window != nullptr && IsWindow(window)) {
      state->shell_window = nullptr;
      state->external_session_authorized = false;
      SendMessageW(window, WM_CLOSE, 0, 0);
    }
    if (shell != nullptr && IsWindow(shell)) DestroyWindow(shell);
    MSG quit{};
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    restore(u"UseMainWindow", saved_main_window);
    restore(u"KeepExternalAuthorization", saved_keep);
  }
  static void restore(std::u16string_view name, const std::optional<uint32_t>& value) {
    if (value) {
      user_registry().write_dword(kSettingsKey, name, *value);
    } else {
      user_registry().delete_value(kSettingsKey, name);
    }
  }
  void open(bool external_report_mode) {
    state = std::make_unique<State>(user_registry());
    state->external_report_mode = external_report_mode;
    const SIZE size = launcher_initial_window_size(nullptr, external_report_mode);
    window = presentation::create_window(presentation::kMainWindow, L"dovoruzudi-launcher", 0,
                                         kLauncherClass, L"Pelmora: собственный runtime",
                                         kLauncherStyle, 40, 40, size.cx, size.cy, nullptr, nullptr,
                                         nullptr, state.get());
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    test::pump_messages();
  }
  // Puts one base in the list and selects it.
  void list_base(const std::u16string& path, const std::u16string& title) {
    HWND list = GetDlgItem(window, kBaseListId);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    state->bases = {{path, title}};
    const std::wstring text(title.begin(), title.end());
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    update_launcher_hint(*state);
  }
  HWND make_shell() {
    shell = CreateWindowExW(0, L"PelmoraTestStubbornShell", L"shell", WS_OVERLAPPEDWINDOW, 0, 0,
                            200, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    state->shell_window = shell;
    return shell;
  }
  bool checked_in_menu(UINT id) {
    return (GetMenuState(GetMenu(window), id, MF_BYCOMMAND) & MF_CHECKED) != 0;
  }
  // Runs the message in the window while the driver reads and closes the one message box it
  // opens; returns the box's text.
  std::wstring box_text_of(const std::function<void()>& action) {
    std::wstring text;
    UiDriver driver([&] {
      HWND box = thread_window(test::kMessageBoxClass);
      if (box == nullptr) return false;
      text = test::window_text(GetDlgItem(box, 27393));
      PostMessageW(box, WM_CLOSE, 0, 0);
      return true;
    });
    action();
    pump_until([&] { return driver.done(); });
    EXPECT_FALSE(driver.timed_out());
    return text;
  }

  std::unique_ptr<State> state;
  HWND window = nullptr;
  HWND shell = nullptr;
  std::optional<uint32_t> saved_main_window;
  std::optional<uint32_t> saved_keep;
  test::PlacementGuard placement{u"launcher.database-selection"};
};

TEST_F(LauncherWindowTest, InitialAndMinimumSizesFollowTheLayout) {
  for (const bool external : {false, true}) {
    open(external);
    RECT client{};
    GetClientRect(window, &client);
    const UINT dpi = presentation::window_dpi(window);
    EXPECT_EQ(client.right, MulDiv(kLauncherClientWidth, dpi, 96)) << external;
    EXPECT_EQ(client.bottom, MulDiv(external ? 550 : 444, dpi, 96)) << external;
    MINMAXINFO info{};
    SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    const SIZE minimum = launcher_minimum_size(window, external);
    EXPECT_EQ(info.ptMinTrackSize.x, minimum.cx);
    EXPECT_EQ(info.ptMinTrackSize.y, minimum.cy);
    RECT frame{};
    GetWindowRect(window, &frame);
    EXPECT_EQ(frame.bottom - frame.top, minimum.cy) << "the initial size is the minimum";
    state->exit_requested = true;
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    MSG quit{};
    EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  }
}

TEST_F(LauncherWindowTest, ExternalReportModeHasTheTrayRows) {
  open(false);
  EXPECT_EQ(GetDlgItem(window, kCollapseToTrayCheckId), nullptr);
  EXPECT_EQ(GetDlgItem(window, kKeepAuthorizationCheckId), nullptr);
  SendMessageW(window, WM_CLOSE, 0, 0);

  user_registry().write_dword(kSettingsKey, u"KeepExternalAuthorization", 1);
  open(true);
  HWND collapse = GetDlgItem(window, kCollapseToTrayCheckId);
  HWND keep = GetDlgItem(window, kKeepAuthorizationCheckId);
  ASSERT_NE(collapse, nullptr);
  ASSERT_NE(keep, nullptr);
  EXPECT_EQ(test::window_text(collapse), L"Свернуть авторизацию в трей");
  EXPECT_EQ(test::window_text(keep), L"Сохранять авторизацию до выхода из Windows");
  for (HWND box : {collapse, keep}) {
    const LONG_PTR style = GetWindowLongPtrW(box, GWL_STYLE);
    EXPECT_EQ(style & BS_TYPEMASK, BS_AUTOCHECKBOX);
    EXPECT_NE(style & BS_MULTILINE, 0);
  }
  EXPECT_TRUE(state->keep_authorization);
  EXPECT_EQ(SendMessageW(keep, BM_GETCHECK, 0, 0), BST_CHECKED);
  RECT status{}, row{};
  GetWindowRect(GetDlgItem(window, kSrcStatusId), &status);
  GetWindowRect(collapse, &row);
  EXPECT_GT(row.top, status.bottom) << "the tray rows sit below the Src status";

  // 1094 stores the inverted choice and shows it.
  SendMessageW(window, WM_COMMAND, kKeepAuthorizationCheckId, reinterpret_cast<LPARAM>(keep));
  EXPECT_FALSE(state->keep_authorization);
  EXPECT_EQ(SendMessageW(keep, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(user_registry().read_dword(kSettingsKey, u"KeepExternalAuthorization"), 0u);
  // 1091 means nothing before the session is authorized.
  SendMessageW(collapse, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(window, WM_COMMAND, kCollapseToTrayCheckId, reinterpret_cast<LPARAM>(collapse));
  EXPECT_FALSE(state->collapse_to_tray);
  state->external_session_authorized = true;
  SendMessageW(window, WM_COMMAND, kCollapseToTrayCheckId, reinterpret_cast<LPARAM>(collapse));
  EXPECT_TRUE(state->collapse_to_tray);
  EXPECT_TRUE(IsWindowVisible(window)) << "no tray icon could be added, so the launcher stays";
}

TEST_F(LauncherWindowTest, UseMainWindowTogglesItsCheckWithOrWithoutAShell) {
  open(false);
  const bool initial = state->saved_use_main_window;
  EXPECT_EQ(checked_in_menu(kUseMainWindowCommand), initial);
  SendMessageW(window, WM_COMMAND, kUseMainWindowCommand, 0);
  EXPECT_EQ(checked_in_menu(kUseMainWindowCommand), !initial);
  EXPECT_EQ(state->use_main_window, !initial) << "no shell: the session follows";
  make_shell();
  SendMessageW(window, WM_COMMAND, kUseMainWindowCommand, 0);
  EXPECT_EQ(checked_in_menu(kUseMainWindowCommand), initial) << "the check follows the setting";
  EXPECT_EQ(state->saved_use_main_window, initial);
  EXPECT_EQ(state->use_main_window, !initial) << "a running shell keeps the session's mode";
  EXPECT_EQ(user_registry().read_dword(kSettingsKey, u"UseMainWindow").value_or(0) != 0, initial);
}

TEST_F(LauncherWindowTest, ClosingHidesWhileAShellRunsAndStopsWhenItRefuses) {
  open(false);
  make_shell();
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_FALSE(IsWindowVisible(window)) << "closing with a shell open only hides the launcher";
  state->exit_requested = true;
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(window)) << "the shell refused to close";
  EXPECT_FALSE(state->exit_requested);
  DestroyWindow(shell);
  state->exit_code = 5;
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window));
  MSG quit{};
  ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, 5u);
}

TEST_F(LauncherWindowTest, SessionAndTrayMessages) {
  open(true);
  // The last runtime window of a kept session closed: into the tray.
  state->external_session_authorized = true;
  state->keep_authorization = true;
  state->tray_icon_shown = true;
  SendMessageW(window, kLastRuntimeWindowClosedMessage, 0, 0);
  EXPECT_FALSE(IsWindowVisible(window));
  // Explorer restarted: the icon cannot be added again here, so the launcher comes back.
  state->collapse_to_tray = true;
  SendMessageW(window, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_FALSE(state->tray_icon_shown);
  // A minimize while the tray icon is shown hides the window completely.
  state->tray_icon_shown = true;
  SendMessageW(window, WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_FALSE(IsWindowVisible(window));
  ShowWindow(window, SW_SHOWNORMAL);
  EXPECT_EQ(SendMessageW(window, WM_QUERYENDSESSION, 0, 0), 1);
  SendMessageW(window, WM_ENDSESSION, FALSE, 0);
  EXPECT_TRUE(IsWindow(window));
  SendMessageW(window, WM_ENDSESSION, TRUE, 0);
  EXPECT_TRUE(state->session_ending);
  EXPECT_FALSE(IsWindow(window)) << "Windows ends the session: the launcher goes";
}

// The tray icon's menu runs its own loop; a second thread cancels it (WM_CANCELMODE ends a
// menu), so that the test cannot hang on it.
TEST_F(LauncherWindowTest, TrayIconOpensItsMenuOrBringsTheSessionForward) {
  open(true);
  std::atomic<bool> finished{false};
  std::atomic<bool> menu_seen{false};
  HWND launcher = window;
  std::thread canceller([&] {
    while (!finished) {
      Sleep(200);
      HWND menu = FindWindowW(L"#32768", nullptr);
      if (menu != nullptr && IsWindowVisible(menu)) menu_seen = true;
      PostMessageW(launcher, WM_CANCELMODE, 0, 0);
    }
  });
  SendMessageW(window, kTrayIconMessage, 0, WM_RBUTTONUP);
  finished = true;
  canceller.join();
  EXPECT_TRUE(menu_seen);
  MSG wake{};
  EXPECT_TRUE(PeekMessageW(&wake, window, WM_NULL, WM_NULL, PM_REMOVE));
  EXPECT_FALSE(PeekMessageW(&wake, window, WM_COMMAND, WM_COMMAND, PM_REMOVE))
      << "a cancelled menu chooses nothing";

  ShowWindow(window, SW_HIDE);
  SendMessageW(window, kTrayIconMessage, 0, NIN_SELECT);
  EXPECT_TRUE(IsWindowVisible(window)) << "without a shell the launcher is the session";
}

TEST_F(LauncherWindowTest, TimersOfTheApiExitAndTheLegacyProcess) {
  open(false);
  state->api_exit_deadline = 1;
  SendMessageW(window, WM_TIMER, kApiPipeTimer, 0);
  EXPECT_EQ(state->api_exit_deadline, 0u);
  MSG exit{};
  ASSERT_TRUE(PeekMessageW(&exit, window, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(LOWORD(exit.wParam), kExitButtonId);

  HANDLE ended = CreateThread(
      nullptr, 0, [](void*) -> DWORD { return 0; }, nullptr, 0, nullptr);
  ASSERT_NE(ended, nullptr);
  WaitForSingleObject(ended, 5000);
  state->legacy_process = ended;
  state->legacy_process_id = 77;
  state->standard_mode = true;
  ShowWindow(window, SW_HIDE);
  SendMessageW(window, WM_TIMER, kLegacyProcessTimer, 0);
  EXPECT_EQ(state->legacy_process, nullptr);
  EXPECT_EQ(state->legacy_process_id, 0u);
  EXPECT_FALSE(state->standard_mode);
  EXPECT_TRUE(IsWindowVisible(window)) << "the legacy program ended: the launcher is back";
}

TEST_F(LauncherWindowTest, EnteringABaseReportsAndThenOffersTheAssociationCheck) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "base" / "Src");
  open(false);
  list_base(u16((dir / "base").wstring() + L"\\"), u"База");
  const std::wstring text =
      box_text_of([&] { SendMessageW(window, kEnterSelectedBaseMessage, 0, 0); });
  // An empty Src folder is refused at the model hand-over.
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(state->failure_code, "src-workspace-rejected");
  MSG next{};
  EXPECT_TRUE(PeekMessageW(&next, window, kShowBaseListMessage, kShowBaseListMessage, PM_REMOVE));

  state->api_own_session = true;
  state->failure_code.clear();
  SendMessageW(window, kEnterSelectedBaseMessage, 0, 0);
  EXPECT_TRUE(state->start_failed);
  EXPECT_FALSE(state->failure_code.empty());
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_FALSE(PeekMessageW(&next, window, kShowBaseListMessage, kShowBaseListMessage, PM_REMOVE))
      << "a session driven by the runtime API asks nothing";
}

TEST_F(LauncherWindowTest, SrcCreationDisablesTheControlsAndReportsItsResult) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "md");
  test::write_file(dir / "md" / "1Zu7.MD", "x");
  open(false);
  state->extract_mxl_as_is = false;
  const std::u16string path = u16((dir / "md").wstring() + L"\\");
  list_base(path, u"MD");
  ASSERT_TRUE(IsWindowEnabled(GetDlgItem(window, kCreateSrcButtonId)));
  std::wstring text;
  bool disabled_while_running = false;
  std::wstring status_while_running;
  UiDriver driver([&] {
    HWND box = thread_window(test::kMessageBoxClass);
    if (box == nullptr) return false;
    text = test::window_text(GetDlgItem(box, 27393));
    PostMessageW(box, WM_CLOSE, 0, 0);
    return true;
  });
  SendMessageW(window, WM_COMMAND, kCreateSrcButtonId, 0);
  disabled_while_running = true;
  for (int id : {kStartButtonId, kAddButtonId, kEditButtonId, kDeleteButtonId, kCreateSrcButtonId,
                 kExclusiveCheckId}) {
    if (IsWindowEnabled(GetDlgItem(window, id))) disabled_while_running = false;
  }
  status_while_running = test::window_text(GetDlgItem(window, kSrcStatusId));
  ASSERT_TRUE(pump_until([&] { return driver.done(); }));
  EXPECT_TRUE(disabled_while_running);
  EXPECT_EQ(status_while_running, L"Создание и проверка Src…");
  // The job answers with its closing event; a box text holding "Закрыто" is shown as that word
  // alone, without the base path before it.
  EXPECT_EQ(text, L"Закрыто");
  EXPECT_FALSE(state->src_creation.running);
  ASSERT_EQ(state->src_creation.results.count(path), 1u);
  const std::u16string& result = state->src_creation.results.at(path);
  EXPECT_EQ(result, u"Закрыто");
  EXPECT_EQ(test::window_text(GetDlgItem(window, kSrcStatusId)),
            std::wstring(result.begin(), result.end()))
      << "the status line shows the stored result";
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, kStartButtonId)));
}

// A worker whose announcement cannot be posted (its window is gone) still leaves the result, marked
// as undelivered, and a later result replaces one nobody took; the running job's timer then
// takes what the announcement did not bring.
TEST_F(LauncherWindowTest, SrcCreationResultWhoseAnnouncementWasLostIsStillTaken) {
  HWND gone = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(gone, nullptr);
  DestroyWindow(gone);
  const std::u16string path = u"C:\\bases\\lost\\";
  const std::u16string lost = u"Закрыто Уведомление о результате не доставлено.";
  open(false);
  SrcCreationJob& job = state->src_creation;
  hand_over_src_creation_result(
      job, gone,
      std::make_unique<SrcCreationResult>(SrcCreationResult{false, u"stale", u"C:\\bases\\old\\"}));
  hand_over_src_creation_result(
      job, gone, std::make_unique<SrcCreationResult>(SrcCreationResult{false, u"Закрыто", path}));
  {
    std::lock_guard lock(job.mutex);
    ASSERT_NE(job.result, nullptr);
    EXPECT_EQ(job.result->text, lost);
    EXPECT_EQ(job.result->base_path, path);
  }
  const std::wstring text = box_text_of([&] {
    job.base_path = path;
    set_src_creation_running(*state, true);
    ASSERT_NE(SetTimer(window, kSrcCreationTimer, 100, nullptr), 0u);
  });
  EXPECT_EQ(text, L"Закрыто") << "the box is shown; a text holding that word shows it alone";
  EXPECT_FALSE(job.running);
  EXPECT_EQ(job.results.at(path), lost);
  EXPECT_EQ(job.results.count(u"C:\\bases\\old\\"), 0u) << "the replaced result is never shown";
}

}  // namespace
}  // namespace pelmora77

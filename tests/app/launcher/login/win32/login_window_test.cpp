// The login step of entering a base, in the test process: the launcher enters a base with a
// user list, a UI driver works the login window (user choice, password, "Войти") and reads the
// message boxes that follow, and the state shows who entered.
#include "app/launcher/login/win32/login_dialog.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "app/launcher/state/user_registry.h"
#include "app/launcher/window/win32/launcher_window.h"
#include "app/presentation/win32/window_factory.h"
#include "metadata/compound/cp1251_encoder.h"
#include "tests/app/win32/ui_driver.h"
#include "tests/support/temp_dir.h"
#include "tests/support/users_file_writer.h"

namespace pelmora77 {
namespace {

using test::thread_window;

constexpr char16_t kStorekeeperPassword[] = u"склад-7";

bool login_pump_until(const std::function<bool()>& done, DWORD timeout_ms = 15000) {
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  while (!done()) {
    if (GetTickCount64() > deadline) return false;
    test::pump_messages();
    Sleep(10);
  }
  return true;
}

std::u16string login_u16(const std::wstring& text) {
  return std::u16string(text.begin(), text.end());
}

// Administrator without a password, the storekeeper with one.
void write_login_users(const std::filesystem::path& base) {
  auto page = [](std::u16string name, std::u16string full, std::string password_field) {
    test::UserFixture user;
    user.name = text::encode_cp1251(name);
    user.full_name = text::encode_cp1251(full);
    user.interface_name = text::encode_cp1251(u"Общий");
    user.rights_name = text::encode_cp1251(name);
    user.password_field = std::move(password_field);
    return user;
  };
  const auto image =
      test::users_file_writer(
          {page(u"Администратор", u"Администратор", users_file::kNoPasswordMarker),
           page(u"Кладовщик", u"Петрова", users_file::password_digest(kStorekeeperPassword))})
          .write()
          .bytes;
  std::filesystem::create_directories(base / "usrdef");
  test::write_file(base / "usrdef" / "users.usr", std::string(image.begin(), image.end()));
}

// One step of a login script: what to do once the login window (or a message box) is there.
struct LoginScreen {
  HWND window = nullptr;
  HWND combo = nullptr;
  HWND password = nullptr;
  HWND enter = nullptr;
};

LoginScreen login_screen() {
  LoginScreen screen;
  screen.window = thread_window(kLoginWindowClass);
  if (screen.window == nullptr) return screen;
  screen.combo = GetDlgItem(screen.window, kLoginUserComboId);
  screen.password = GetDlgItem(screen.window, kLoginPasswordEditId);
  screen.enter = GetDlgItem(screen.window, kLoginEnterButtonId);
  return screen;
}

std::wstring selected_line(HWND combo) {
  const LRESULT line = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (line < 0) return L"";
  wchar_t text[256] = {};
  if (SendMessageW(combo, CB_GETLBTEXTLEN, line, 0) >= 255) return L"";
  SendMessageW(combo, CB_GETLBTEXT, line, reinterpret_cast<LPARAM>(text));
  return text;
}

// Chooses the line and types the password, then presses "Войти" once it is enabled.
bool submit_login(const LoginScreen& screen, const wchar_t* line, const std::u16string& password) {
  if (!IsWindowEnabled(screen.enter)) return false;
  const LRESULT found = SendMessageW(screen.combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(line));
  if (found < 0) return false;
  SendMessageW(screen.combo, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
  SetWindowTextW(screen.password, std::wstring(password.begin(), password.end()).c_str());
  PostMessageW(screen.enter, BM_CLICK, 0, 0);
  return true;
}

// Reads and closes the message box on screen; false while there is none.
bool take_box(std::wstring& text, std::wstring& caption) {
  HWND box = thread_window(test::kMessageBoxClass);
  if (box == nullptr) return false;
  text = test::window_text(GetDlgItem(box, 27393));
  caption = test::window_text(box);
  PostMessageW(box, WM_CLOSE, 0, 0);
  return true;
}

class LoginWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW launcher_class{};
    launcher_class.lpfnWndProc = launcher_window_proc;
    launcher_class.hInstance = GetModuleHandleW(nullptr);
    launcher_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    launcher_class.lpszClassName = kLauncherClass;
    RegisterClassW(&launcher_class);
    for (const char16_t* name :
         {u"LauncherLastDatabasePath", u"LauncherLastUserDatabasePath", u"LauncherLastUserLogin"}) {
      saved_.push_back({name, user_registry().read_text(kSettingsKey, name, 32768)});
    }
    base_ = dir_.path() / "base";
    std::filesystem::create_directories(base_ / "Src");
    state_ = std::make_unique<State>(user_registry());
    const SIZE size = launcher_initial_window_size(nullptr, false);
    window_ = presentation::create_window(presentation::kMainWindow, L"dovoruzudi-launcher", 0,
                                          kLauncherClass, L"Pelmora: собственный runtime",
                                          kLauncherStyle, 40, 40, size.cx, size.cy, nullptr,
                                          nullptr, nullptr, state_.get());
    ASSERT_NE(window_, nullptr);
    ShowWindow(window_, SW_SHOWNORMAL);
    base_path_ = login_u16(base_.wstring() + L"\\");
    HWND list = GetDlgItem(window_, kBaseListId);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    state_->bases = {{base_path_, u"База"}};
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"База"));
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    test::pump_messages();
  }
  void TearDown() override {
    if (window_ != nullptr && IsWindow(window_)) SendMessageW(window_, WM_CLOSE, 0, 0);
    MSG quit{};
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    for (const auto& [name, value] : saved_) {
      if (value) {
        user_registry().write_text(kSettingsKey, name, *value);
      } else {
        user_registry().delete_value(kSettingsKey, name);
      }
    }
  }
  // Enters the base while the script runs; false when the script did not finish in time.
  bool enter_with(const test::UiDriver::Step& step) {
    test::UiDriver driver(step, 20000);
    SendMessageW(window_, kEnterSelectedBaseMessage, 0, 0);
    // The association check that the launcher offers next is not this test's business.
    MSG next{};
    PeekMessageW(&next, window_, kShowBaseListMessage, kShowBaseListMessage, PM_REMOVE);
    const bool finished = login_pump_until([&] { return driver.done(); });
    return finished && !driver.timed_out();
  }

  test::TempDir dir_;
  std::filesystem::path base_;
  std::u16string base_path_;
  std::unique_ptr<State> state_;
  HWND window_ = nullptr;
  std::vector<std::pair<const char16_t*, std::optional<std::u16string>>> saved_;
  test::PlacementGuard launcher_placement_{u"launcher.database-selection"};
  test::PlacementGuard login_placement_{u"launcher.user-login"};
};

TEST_F(LoginWindowTest, TheAdministratorEntersWithoutAPassword) {
  write_login_users(base_);
  int stage = 0;
  std::wstring text, caption, title, hint;
  bool launcher_hidden = false;
  ASSERT_TRUE(enter_with([&] {
    const LoginScreen screen = login_screen();
    if (stage == 0) {
      if (screen.window == nullptr) return false;
      title = test::window_text(screen.window);
      launcher_hidden = !IsWindowVisible(window_);
      if (!submit_login(screen, L"Администратор", u"")) return false;
      stage = 1;
      return false;
    }
    return take_box(text, caption);
  }));
  EXPECT_EQ(title, L"Вход в Pelmora");
  EXPECT_TRUE(launcher_hidden) << "the launcher hides while the login window is open";
  // The base holds an empty Src folder: the entry goes past the login to the model hand-over,
  // which refuses the folder.
  EXPECT_EQ(caption, L"Pelmora: рабочий каталог Src") << "the step after the login is reached";
  EXPECT_EQ(state_->login, u"Администратор");
  EXPECT_EQ(state_->user_interface_name, u"Общий");
  EXPECT_TRUE(state_->user_logged_in);
  EXPECT_FALSE(state_->password.held()) << "a failed entry wipes the password";
  EXPECT_EQ(read_settings_text(user_registry(), u"LauncherLastUserLogin"), u"Администратор");
  EXPECT_EQ(read_settings_text(user_registry(), u"LauncherLastUserDatabasePath"), base_path_);
  EXPECT_TRUE(IsWindowVisible(window_)) << "the launcher is back";
}

TEST_F(LoginWindowTest, AWrongPasswordIsRefusedAndTheStorekeeperThenEnters) {
  write_login_users(base_);
  int stage = 0;
  std::wstring refusal, refusal_caption, text, caption;
  bool stayed_open = false, edit_emptied = false, paused = false;
  ASSERT_TRUE(enter_with([&] {
    const LoginScreen screen = login_screen();
    switch (stage) {
      case 0:
        if (screen.window == nullptr || !submit_login(screen, L"Кладовщик (Петрова)", u"неверно"))
          return false;
        stage = 1;
        return false;
      case 1:
        if (!take_box(refusal, refusal_caption)) return false;
        stayed_open = screen.window != nullptr;
        edit_emptied = screen.password != nullptr && GetWindowTextLengthW(screen.password) == 0;
        paused = screen.enter != nullptr && !IsWindowEnabled(screen.enter);
        stage = 2;
        return false;
      case 2:
        if (screen.window == nullptr ||
            !submit_login(screen, L"Кладовщик (Петрова)", kStorekeeperPassword))
          return false;
        stage = 3;
        return false;
      default:
        return take_box(text, caption);
    }
  }));
  EXPECT_EQ(refusal, L"Неверное имя пользователя или пароль.");
  EXPECT_EQ(refusal_caption, L"Pelmora: вход");
  EXPECT_TRUE(stayed_open) << "the dialog stays after a refusal";
  EXPECT_TRUE(edit_emptied);
  EXPECT_TRUE(paused) << "a refusal pauses the next try";
  EXPECT_EQ(caption, L"Pelmora: рабочий каталог Src");
  EXPECT_EQ(state_->login, u"Кладовщик");
  EXPECT_EQ(state_->user_rights_name, u"Кладовщик");
  EXPECT_FALSE(state_->password.held());

  // The next entry offers the same user first; cancelling gives the launcher back silently.
  std::wstring preselected;
  bool box_seen = false;
  bool cancelled = false;
  ASSERT_TRUE(enter_with([&] {
    std::wstring unexpected, unexpected_caption;
    if (take_box(unexpected, unexpected_caption)) {
      box_seen = true;
      return true;
    }
    const LoginScreen screen = login_screen();
    if (!cancelled) {
      if (screen.window == nullptr) return false;
      preselected = selected_line(screen.combo);
      PostMessageW(screen.window, WM_COMMAND, kLoginCancelButtonId, 0);
      cancelled = true;
      return false;
    }
    return screen.window == nullptr;
  }));
  EXPECT_EQ(preselected, L"Кладовщик (Петрова)");
  EXPECT_FALSE(box_seen);
  EXPECT_TRUE(IsWindowVisible(window_));
}

// The pause belongs to the process, not to one window: closing the window to try again at once
// does not skip it.
TEST_F(LoginWindowTest, ThePauseOfEarlierRefusalsHoldsInANewWindow) {
  write_login_users(base_);
  for (int refusal = 0; refusal < 4; ++refusal) login_throttle().record_refusal(GetTickCount64());
  int stage = 0;
  bool pausing = false, disabled_while_pausing = false;
  std::wstring text, caption;
  ASSERT_TRUE(enter_with([&] {
    const LoginScreen screen = login_screen();
    if (stage == 0) {
      if (screen.window == nullptr) return false;
      pausing = login_throttle().remaining(GetTickCount64()) != 0;
      disabled_while_pausing = !IsWindowEnabled(screen.enter);
      stage = 1;
    }
    if (stage == 1) {
      if (screen.window == nullptr || !submit_login(screen, L"Администратор", u"")) return false;
      stage = 2;
      return false;
    }
    return take_box(text, caption);
  }));
  ASSERT_TRUE(pausing) << "the window came up within the pause";
  EXPECT_TRUE(disabled_while_pausing);
  EXPECT_EQ(caption, L"Pelmora: рабочий каталог Src")
      << "the pause ends by itself and the login goes ahead";
}

TEST_F(LoginWindowTest, ADamagedUserListIsReportedWithoutAWindow) {
  std::filesystem::create_directories(base_ / "usrdef");
  test::write_file(base_ / "usrdef" / "users.usr", "not a compound file");
  bool login_window_seen = false;
  std::wstring text, caption;
  ASSERT_TRUE(enter_with([&] {
    if (thread_window(kLoginWindowClass) != nullptr) login_window_seen = true;
    return take_box(text, caption);
  }));
  EXPECT_FALSE(login_window_seen);
  EXPECT_EQ(text.rfind(L"Файл usrdef\\users.usr не распознан: ", 0), 0u) << text;
  EXPECT_GT(text.size(), std::wstring(L"Файл usrdef\\users.usr не распознан: ").size());
  EXPECT_EQ(state_->failure_code, "own-runtime-auth-capability-unavailable");
  EXPECT_FALSE(state_->user_logged_in);
}

}  // namespace
}  // namespace pelmora77

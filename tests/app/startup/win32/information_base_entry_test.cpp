// Entering a base in the test process, where it fails: each broken base or refused login ends
// with its stage's caption, code and text, leaves the launcher usable and releases the lock file
// of the attempt.
#include "app/startup/win32/information_base_entry.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/launcher/state/user_registry.h"
#include "app/launcher/window/win32/launcher_window.h"
#include "app/presentation/win32/window_factory.h"
#include "platform/environment.h"
#include "tests/app/startup/startup_test_base.h"
#include "tests/app/win32/ui_driver.h"
#include "tests/support/temp_dir.h"

namespace pelmora77 {
namespace {

struct Box {
  std::wstring text;
  std::wstring caption;
};

class InformationBaseEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW launcher_class{};
    launcher_class.lpfnWndProc = launcher_window_proc;
    launcher_class.hInstance = GetModuleHandleW(nullptr);
    launcher_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    launcher_class.lpszClassName = kLauncherClass;
    RegisterClassW(&launcher_class);
    for (const char16_t* name :
         {u"LauncherLastDatabasePath", u"LauncherLastUserDatabasePath", u"LauncherLastUserLogin"})
      saved_.push_back({name, user_registry().read_text(kSettingsKey, name, 32768)});
    state_ = std::make_unique<State>(user_registry());
    window_ =
        presentation::create_window(presentation::kMainWindow, L"dovoruzudi-launcher", 0,
                                    kLauncherClass, L"Pelmora: собственный runtime", kLauncherStyle,
                                    40, 40, 640, 480, nullptr, nullptr, nullptr, state_.get());
    ASSERT_NE(window_, nullptr);
    ShowWindow(window_, SW_SHOWNORMAL);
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
  void list(const std::filesystem::path& base) {
    HWND list = GetDlgItem(window_, kBaseListId);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    state_->bases = {{test::wide(base) + u"\\", u"База"}};
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"База"));
    SendMessageW(list, LB_SETCURSEL, 0, 0);
  }
  void credentials(const std::u16string& login, std::u16string password) {
    state_->credentials_from_command_line = true;
    state_->login = login;
    state_->password.assign(password);
  }
  // Enters the listed base and takes the one message box it shows; false when none came.
  bool enter(Box& box) {
    bool seen = false;
    test::UiDriver driver(
        [&] {
          HWND shown = test::thread_window(test::kMessageBoxClass);
          if (shown == nullptr) return false;
          box.text = test::window_text(GetDlgItem(shown, 27393));
          box.caption = test::window_text(shown);
          PostMessageW(shown, WM_CLOSE, 0, 0);
          seen = true;
          return true;
        },
        60000);
    entered_ = enter_selected_base(*state_);
    return seen;
  }
  // The launcher is usable and nothing holds the base's lock file.
  void expect_given_back(const std::filesystem::path& base) {
    EXPECT_TRUE(IsWindowVisible(window_));
    EXPECT_TRUE(IsWindowEnabled(window_));
    EXPECT_EQ(state_->lock_file, nullptr);
    HANDLE lock = CreateFileW((base / "1zu7.lck").wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                              0, nullptr, OPEN_ALWAYS, 0, nullptr);
    EXPECT_NE(lock, INVALID_HANDLE_VALUE) << "the lock of the attempt is released";
    if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
    EXPECT_FALSE(state_->password.held());
  }

  test::TempDir dir_;
  std::unique_ptr<State> state_;
  HWND window_ = nullptr;
  bool entered_ = false;
  std::vector<std::pair<const char16_t*, std::optional<std::u16string>>> saved_;
};

TEST_F(InformationBaseEntry, RefusedCommandLineLoginsUseTheLoginRow) {
  const std::filesystem::path base = dir_ / "demo";
  test::write_demo_base_copy(base, true);
  struct Case {
    const char16_t* login;
    const char16_t* password;
    const wchar_t* text;
  } cases[] = {
      {u"Кладовщик", u"неверно", L"Неверное имя пользователя или пароль."},
      {u"Бухгалтер", u"склад77", L"Пользователь для запуска не найден."},
      {u"", u"склад77", L"Пользователь для запуска не найден."},
  };
  list(base);
  for (const Case& c : cases) {
    credentials(c.login, c.password);
    Box box;
    ASSERT_TRUE(enter(box));
    EXPECT_FALSE(entered_);
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.caption, L"Pelmora: вход в базу");
    EXPECT_EQ(state_->failure_code, "own-runtime-auth-capability-unavailable");
    EXPECT_EQ(state_->failure_area, u"User/Auth");
    EXPECT_EQ(state_->failure_number, 13);
    expect_given_back(base);
  }
  // A damaged user list is a login failure too, never "authorization off".
  test::write_file(base / "usrdef" / "users.usr", "not a compound file");
  credentials(u"Кладовщик", u"склад77");
  Box box;
  ASSERT_TRUE(enter(box));
  EXPECT_EQ(box.text.rfind(L"Файл usrdef\\users.usr не распознан: ", 0), 0u) << box.text;
  EXPECT_EQ(state_->failure_code, "own-runtime-auth-capability-unavailable");
  expect_given_back(base);
}

TEST_F(InformationBaseEntry, BrokenConfigurationsFailAtTheModelHandOver) {
  const std::filesystem::path tree = dir_ / "tree";
  test::write_demo_base_copy(tree, false);
  test::write_file(tree / "Src" / std::filesystem::path(u"ОбъектыМетаданных.txt"),
                   "\xff garbage {{{\r\n");
  list(tree);
  Box box;
  ASSERT_TRUE(enter(box));
  EXPECT_EQ(box.caption, L"Pelmora: рабочий каталог Src");
  EXPECT_EQ(state_->failure_code, "src-workspace-rejected");
  expect_given_back(tree);

  const std::filesystem::path md = dir_ / "md";
  std::filesystem::create_directories(md);
  test::write_file(md / "1Zu7.MD", "not a compound file");
  list(md);
  ASSERT_TRUE(enter(box));
  EXPECT_EQ(box.caption, L"Pelmora: конфигурация 1Zu7.MD");
  EXPECT_EQ(box.text.rfind(L"md-resource-projection-failed:", 0), 0u) << box.text;
  EXPECT_EQ(state_->failure_code, "md-configuration-index-rejected");
  expect_given_back(md);
}

TEST_F(InformationBaseEntry, ADamagedInterfaceOrProfileStopsAtTheRightsAndInterfaceStage) {
  struct Case {
    const char* name;
    const char16_t* file;
    const char* text;
    const wchar_t* start;  // the beginning of the message, when it is fixed
  } cases[] = {
      {"interface", u"Src/Интерфейсы/Общий/Меню.txt", "{\r\n", nullptr},
      {"profile", u"Src/Права/Кладовщик.txt", "x:\r\n{\r\n", L"Права/Кладовщик.txt"},
  };
  const std::wstring suffix =
      L"\nТехнический контур можно включить только для диагностики разметки.";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path base = dir_ / c.name;
    test::write_demo_base_copy(base, true);
    test::write_file(base / std::filesystem::path(c.file), c.text);
    list(base);
    credentials(u"Кладовщик", u"склад77");
    Box box;
    ASSERT_TRUE(enter(box));
    EXPECT_FALSE(entered_);
    EXPECT_EQ(box.caption, L"Pelmora: интерфейс пользователя");
    EXPECT_EQ(state_->failure_code, "src-user-interface-layout-rejected");
    EXPECT_EQ(state_->failure_area, u"Src/Права|Интерфейсы");
    EXPECT_EQ(state_->failure_number, 11);
    ASSERT_GT(box.text.size(), suffix.size());
    EXPECT_EQ(box.text.substr(box.text.size() - suffix.size()), suffix) << box.text;
    if (c.start != nullptr) {
      EXPECT_EQ(box.text.rfind(c.start, 0), 0u) << box.text;
    }
    expect_given_back(base);
  }
}

TEST_F(InformationBaseEntry, AnExclusiveEntryIntoAHeldBaseIsRefused) {
  const std::filesystem::path base = dir_ / "held";
  test::write_demo_base_copy(base, false);
  HANDLE held = CreateFileW((base / "1zu7.lck").wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  platform::set_environment_variable(u"PELMORA77_TEST_EXCLUSIVE_SESSION", u"1");
  list(base);
  Box box;
  const bool shown = enter(box);
  platform::set_environment_variable(u"PELMORA77_TEST_EXCLUSIVE_SESSION", std::nullopt);
  CloseHandle(held);
  ASSERT_TRUE(shown);
  EXPECT_EQ(box.caption, L"Pelmora: вход в базу");
  EXPECT_EQ(box.text.rfind(L"Монопольный вход невозможен.\n", 0), 0u) << box.text;
  EXPECT_EQ(state_->phase, "exclusive_entry");
  EXPECT_EQ(state_->failure_code, "exclusive-database-entry-failed");
  EXPECT_EQ(state_->failure_number, static_cast<int32_t>(ERROR_SHARING_VIOLATION));
  expect_given_back(base);
}

TEST_F(InformationBaseEntry, AFolderThatIsNotABaseIsNamed) {
  std::filesystem::create_directories(dir_ / "empty");
  list(dir_ / "empty");
  Box box;
  ASSERT_TRUE(enter(box));
  EXPECT_EQ(box.text, L"Каталог не существует или не содержит 1Zu7.MD.");
  EXPECT_EQ(box.caption, L"Запуск 1Zu7");
  expect_given_back(dir_ / "empty");
}

}  // namespace
}  // namespace pelmora77

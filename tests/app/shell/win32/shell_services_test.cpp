// The shell's services in the test process: the modal text editor and its close paths, operation
// notices of the demo shell shown once and listed in the editor, the settings toggles and the
// language switch with their menus, the language services' status-line and idle slots, the
// copy-value action of native controls, and the network notice and message pump.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <optional>

#include "app/launcher/state/user_registry.h"
#include "app/launcher/window/win32/launcher_window.h"
#include "app/presentation/interface_language.h"
#include "app/shell/menu_plan.h"
#include "app/shell/win32/context_actions.h"
#include "app/shell/win32/operation_notice_reports.h"
#include "app/shell/win32/runtime_language_services.h"
#include "app/shell/win32/runtime_shell_window.h"
#include "app/shell/win32/settings_commands.h"
#include "app/shell/win32/shell_callbacks.h"
#include "app/shell/win32/shell_menus.h"
#include "app/shell/win32/text_editor_window.h"
#include "app/startup/interface_layout_loading.h"
#include "platform/environment.h"
#include "tests/app/startup/demo_session_fixture.h"
#include "tests/app/win32/ui_driver.h"
#include "tests/support/temp_dir.h"

namespace pelmora77 {
namespace {

using test::DemoSession;
using test::thread_window;
using test::UiDriver;
using test::utf8_text;

constexpr int kBoxTextId = 27393;
constexpr int kFirstBoxButton = 27424;

std::string text_of(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return utf8_text(std::u16string(text.begin(), text.end()));
}

void pump_services_for(DWORD milliseconds) {
  const ULONGLONG deadline = GetTickCount64() + milliseconds;
  while (GetTickCount64() < deadline) {
    test::pump_messages();
    Sleep(10);
  }
}

HWND editor_window() { return thread_window(kTextEditorClass); }

// The editor's text, then its close button.
std::function<bool()> read_and_close(std::string& shown, std::string& caption) {
  return [&shown, &caption] {
    HWND window = editor_window();
    if (window == nullptr) return false;
    shown = text_of(GetDlgItem(window, kTextEditorEditId));
    caption = text_of(window);
    PostMessageW(window, WM_COMMAND, kTextEditorCloseId, 0);
    return true;
  };
}

TEST(ShellServices, TheTextEditorAnswersItsCloses) {
  struct Case {
    const char* name;
    module::TextEditorRequest request;
    const wchar_t* typed;  // the text put into the edit before the close; null keeps it
    bool changed;
    std::vector<std::string> lines;
    std::string caption;
  };
  const Case cases[] = {
      {"empty", {"", "", {}, false, 0}, nullptr, false, {}, "Текст"},
      {"edited",
       {"Список", "", {"а", "б"}, false, 7},
       L"а\r\nв\r\n",
       true,
       {"а", "в", ""},
       "Список"},
      {"unchanged", {"Список", "", {"а", "б"}, false, 0}, L"а\r\nб", false, {}, "Список"},
      {"read only", {"Только", "", {"а"}, true, 0}, L"изменено", false, {}, "Только"},
  };
  for (const Case& c : cases) {
    std::string caption;
    std::string shown;
    UiDriver driver([&] {
      HWND window = editor_window();
      if (window == nullptr) return false;
      HWND edit = GetDlgItem(window, kTextEditorEditId);
      shown = text_of(edit);
      caption = text_of(window);
      if (c.typed != nullptr) SetWindowTextW(edit, c.typed);
      PostMessageW(window, WM_CLOSE, 0, 0);
      return true;
    });
    const module::TextEditorResult result = open_text_editor(nullptr, c.request);
    EXPECT_FALSE(driver.timed_out()) << c.name;
    EXPECT_EQ(result.code, "ok") << c.name;
    EXPECT_TRUE(result.accepted) << c.name;
    EXPECT_EQ(result.changed, c.changed) << c.name;
    EXPECT_EQ(result.lines, c.lines) << c.name;
    EXPECT_FALSE(result.save_to_file) << c.name;
    EXPECT_EQ(caption, c.caption) << c.name;
    std::string joined;
    for (size_t i = 0; i < c.request.lines.size(); ++i)
      joined += (i ? "\r\n" : "") + c.request.lines[i];
    EXPECT_EQ(shown, joined) << c.name;
  }
}

// With a file path the close asks whether to save: Cancel keeps the editor, Yes sets the flag,
// No closes without it.
TEST(ShellServices, TheTextEditorAsksBeforeSavingToItsFile) {
  for (const int answer : {IDYES, IDNO}) {
    int step = 0;
    bool kept_after_cancel = false;
    UiDriver driver([&] {
      HWND window = editor_window();
      HWND box = thread_window(test::kMessageBoxClass);
      switch (step) {
        case 0:
          if (window == nullptr) return false;
          PostMessageW(window, WM_COMMAND, kTextEditorCloseId, 0);
          step = 1;
          return false;
        case 1:
          if (box == nullptr) return false;
          EXPECT_EQ(text_of(GetDlgItem(box, kBoxTextId)), "Сохранить текст в указанный файл?");
          PostMessageW(box, WM_COMMAND, kFirstBoxButton + 2, 0);  // Отмена
          step = 2;
          return false;
        case 2:
          if (box != nullptr) return false;
          kept_after_cancel = editor_window() != nullptr;
          PostMessageW(window, WM_CLOSE, 0, 0);
          step = 3;
          return false;
        default:
          if (box == nullptr) return false;
          PostMessageW(box, WM_COMMAND, kFirstBoxButton + (answer == IDYES ? 0 : 1), 0);
          return true;
      }
    });
    module::TextEditorRequest request;
    request.file_path = "C:\\текст.txt";
    request.lines = {"строка"};
    const module::TextEditorResult result = open_text_editor(nullptr, request);
    EXPECT_FALSE(driver.timed_out());
    EXPECT_TRUE(kept_after_cancel);
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(result.save_to_file, answer == IDYES);
    EXPECT_FALSE(result.changed);
  }
}

// The demo shell with its interface loaded; the shell is destroyed with the fixture.
class ShellServicesShell : public ::testing::Test {
 protected:
  void SetUp() override {
    std::u16string error;
    ASSERT_TRUE(load_user_interface_layout(state, &error)) << utf8_text(error);
    state.saved_use_main_window = true;
    ASSERT_TRUE(create_runtime_shell(state));
    shell = static_cast<HWND>(state.shell_window);
  }
  void TearDown() override {
    if (shell != nullptr && IsWindow(shell)) DestroyWindow(shell);
  }
  std::string messages() const { return text_of(static_cast<HWND>(state.shell_message_edit)); }

  DemoSession session;
  State& state = session.state;
  HWND shell = nullptr;
};

size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST_F(ShellServicesShell, ANotYetWorkingCommandIsReportedOnceAndListed) {
  // "Товары" of the catalogs menu, twice, and "Параметры системы…" of the settings.
  SendMessageW(shell, WM_COMMAND, 30000, 0);
  SendMessageW(shell, WM_COMMAND, 30000, 0);
  SendMessageW(shell, WM_COMMAND, kSystemParametersCommand, 0);
  pump_services_for(200);
  const std::string shown = messages();
  // Today's panel appends the text as it is (its line feed unchanged).
  EXPECT_EQ(count_of(shown, "Операция недоступна: Товары; Пока не работает"), 1u) << shown;
  EXPECT_EQ(count_of(shown, "Операция недоступна: Параметры системы…; Пока не работает"), 1u)
      << shown;
  PostMessageW(shell, kShowOperationNoticesMessage, 0, 0);
  pump_services_for(100);
  EXPECT_EQ(messages(), shown);

  std::string listed;
  std::string caption;
  UiDriver driver(read_and_close(listed, caption));
  SendMessageW(shell, WM_COMMAND, kNotWorkingCommand, 0);
  EXPECT_FALSE(driver.timed_out());
  EXPECT_EQ(caption, "Пока не работают");
  EXPECT_NE(listed.find("Операция: Товары\r\nПричина: Пока не работает\r\n"), std::string::npos)
      << listed;
  EXPECT_NE(listed.find("Операция: Параметры системы…"), std::string::npos) << listed;
  // The demo interface's commands whose forms do not open are listed with their captions.
  EXPECT_NE(listed.find("Название: Товары\r\nПричина: Пока не работает\r\n"
                        "Команда: Справочник.Товары.Открыть"),
            std::string::npos)
      << listed;
  EXPECT_TRUE(IsWindowEnabled(shell));
}

// A registry value of the per-user settings, put back as it was.
class SettingGuard {
 public:
  explicit SettingGuard(std::u16string name) : name_(std::move(name)) {
    saved_ = user_registry().read_dword(kSettingsKey, name_);
  }
  ~SettingGuard() {
    if (saved_) {
      user_registry().write_dword(kSettingsKey, name_, *saved_);
    } else {
      user_registry().delete_value(kSettingsKey, name_);
    }
  }

 private:
  std::u16string name_;
  std::optional<uint32_t> saved_;
};

bool menu_checked(HWND window, UINT id) {
  return (GetMenuState(GetMenu(window), id, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

// The launcher's menu holds the Src check, the shell's the business-code control: each toggle
// moves its setting, the state and the mark; the Src check tells the message log.
TEST_F(ShellServicesShell, EachToggleChangesItsSettingAndCheckMark) {
  SettingGuard business(u"BusinessCodeControl");
  SettingGuard src_md(u"CheckSrcMd");
  HWND launcher = CreateWindowExW(0, L"STATIC", L"launcher", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
  HMENU bar = CreateMenu();
  HMENU settings = CreatePopupMenu();
  AppendMenuW(settings, MF_STRING, kCheckSrcMdCommand, L"Проверять");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(settings), L"Настройки");
  SetMenu(launcher, bar);
  state.launcher_window = launcher;

  const bool business_before = state.business_code_control;
  SendMessageW(shell, WM_COMMAND, kBusinessCodeControlCommand, 0);
  EXPECT_EQ(state.business_code_control, !business_before);
  EXPECT_EQ(state.business_code_checker.enabled(), !business_before);
  EXPECT_EQ(user_registry().read_dword(kSettingsKey, u"BusinessCodeControl"),
            business_before ? 0u : 1u);
  EXPECT_EQ(menu_checked(shell, kBusinessCodeControlCommand), !business_before);
  SendMessageW(shell, WM_COMMAND, kBusinessCodeControlCommand, 0);
  EXPECT_EQ(state.business_code_control, business_before);
  EXPECT_EQ(menu_checked(shell, kBusinessCodeControlCommand), business_before);

  const bool src_before = state.check_src_md;
  toggle_check_src_md(state, launcher);
  EXPECT_EQ(state.check_src_md, !src_before);
  EXPECT_EQ(menu_checked(launcher, kCheckSrcMdCommand), !src_before);
  EXPECT_EQ(user_registry().read_dword(kSettingsKey, u"CheckSrcMd"), src_before ? 0u : 1u);
  EXPECT_NE(
      messages().find(src_before ? "Проверка Src и MD отключена." : "Проверка Src и MD включена."),
      std::string::npos)
      << messages();
  state.launcher_window = nullptr;
  DestroyWindow(launcher);
}

// Switching to English confirms in English and builds the shell's menu anew; switching back
// confirms in Russian. The language is kept in a file of a temporary folder meanwhile.
TEST_F(ShellServicesShell, SwitchingTheLanguageConfirmsInTheNewOneAndRebuildsTheMenu) {
  test::TempDir folder;
  ASSERT_TRUE(
      platform::set_environment_variable(u"PELMORA77_UI_STATE_DIR", folder.path().u16string()));
  presentation::reset_interface_language();
  for (const bool english : {true, false}) {
    std::string confirmation;
    std::string caption;
    UiDriver driver([&] {
      HWND box = thread_window(test::kMessageBoxClass);
      if (box == nullptr) return false;
      confirmation = text_of(GetDlgItem(box, kBoxTextId));
      caption = text_of(box);
      PostMessageW(box, WM_COMMAND, kFirstBoxButton, 0);
      return true;
    });
    SendMessageW(shell, WM_COMMAND, english ? kEnglishCommand : kRussianCommand, 0);
    EXPECT_FALSE(driver.timed_out());
    EXPECT_EQ(presentation::current_ui_language(), english ? 1 : 0);
    EXPECT_EQ(confirmation,
              english ? "The interface language has changed. New windows and messages now use "
                        "the selected language."
                      : "Язык интерфейса изменён. Новые окна и сообщения уже используют "
                        "выбранный язык.");
    EXPECT_EQ(caption, english ? "Pelmora: Settings" : "Pelmora: настройки");
    EXPECT_EQ(menu_checked(shell, kEnglishCommand), english);
    EXPECT_EQ(menu_checked(shell, kRussianCommand), !english);
    // The runtime's own items of the rebuilt menu speak the new language.
    wchar_t text[128] = {};
    GetMenuStringW(GetMenu(shell), kNotWorkingCommand, text, 128, MF_BYCOMMAND);
    EXPECT_EQ(std::wstring(text), english ? L"Unavailable commands" : L"Пока не работают");
  }
  ASSERT_TRUE(platform::set_environment_variable(u"PELMORA77_UI_STATE_DIR", std::nullopt));
  presentation::reset_interface_language();
}

TEST(ShellServices, TheStatusLineAndIdleSlots) {
  HWND owner = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  HWND line = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, owner, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  module::RuntimeLanguageServices services;
  make_runtime_language_services(services, nullptr, owner, [line] { return line; });
  EXPECT_EQ(services.status_line("Готово").code, "ok");
  EXPECT_EQ(text_of(line), "Готово");
  module::RuntimeLanguageServices headless;
  make_runtime_language_services(headless, nullptr, nullptr, [line] { return line; });
  EXPECT_EQ(headless.status_line("Другое").code, "ok");
  EXPECT_EQ(text_of(line), "Готово");
  module::RuntimeLanguageServices hostless;
  make_runtime_language_services(hostless, nullptr, owner, [] { return HWND{}; });
  EXPECT_EQ(hostless.status_line("Другое").code, "status-line-host-unavailable");
  EXPECT_TRUE(services.text_editor);
  EXPECT_FALSE(services.message_window);  // messages go to the session's message output

  // Idle processing needs the launcher window, whose timer 30653 carries it.
  EXPECT_EQ(services.idle_processing_host(std::nullopt).code, "idle-processing-window-unavailable");
  DemoSession session;
  session.state.launcher_window = owner;
  make_runtime_language_services(services, &session.state, owner, [line] { return line; });
  module::RuntimeSessionState::IdleCallbackRegistration registration;
  registration.interval = 2147483;
  EXPECT_EQ(services.idle_processing_host(registration).code, "ok");
  registration.interval = 2147484;
  EXPECT_EQ(services.idle_processing_host(registration).code,
            "idle-processing-interval-out-of-range");
  EXPECT_EQ(services.idle_processing_host(std::nullopt).code, "ok");
  session.state.launcher_window = nullptr;
  DestroyWindow(owner);
}

std::u16string clipboard_text() {
  std::u16string text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* units = static_cast<const char16_t*>(GlobalLock(data))) {
      text = units;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

TEST(ShellServices, TheCopyValueActionOfNativeControls) {
  HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPED, 0, 0, 400, 300, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  const auto make = [parent](const wchar_t* class_name, DWORD style) {
    return CreateWindowExW(0, class_name, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 300, 200,
                           parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  };
  // A list box that keeps its strings, and an owner-drawn one that does not.
  HWND list = make(WC_LISTBOXW, 0);
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Гвозди"));
  ContextActionList actions;
  add_copy_value_action(list, {0, -1, nullptr}, actions);
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].caption, u"Копировать значение");
  actions[0].action();
  EXPECT_EQ(clipboard_text(), u"Гвозди");
  HWND drawn = make(WC_LISTBOXW, LBS_OWNERDRAWFIXED);
  SendMessageW(drawn, LB_ADDSTRING, 0, 1);
  actions.clear();
  add_copy_value_action(drawn, {0, -1, nullptr}, actions);
  add_copy_value_action(list, {-1, -1, nullptr}, actions);
  EXPECT_TRUE(actions.empty());

  // A three-state check box in its indeterminate state.
  HWND check = make(L"BUTTON", BS_AUTO3STATE);
  SendMessageW(check, BM_SETCHECK, BST_INDETERMINATE, 0);
  add_copy_value_action(check, {}, actions);
  ASSERT_EQ(actions.size(), 1u);
  actions[0].action();
  EXPECT_EQ(clipboard_text(), u"Неопределено");

  // A list view cell of 10,000 characters comes whole; outside a cell nothing is offered.
  HWND view = make(WC_LISTVIEWW, LVS_REPORT);
  LVCOLUMNW column{};
  column.mask = LVCF_WIDTH;
  column.cx = 100;
  SendMessageW(view, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  std::wstring long_text(10000, L'я');
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.pszText = long_text.data();
  SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(list_view_item_text(view, 0, 0).size(), 10000u);
  actions.clear();
  add_copy_value_action(view, control_item_at_point(view, {290, 190}, false), actions);
  EXPECT_TRUE(actions.empty());
  add_copy_value_action(view, {0, 0, nullptr}, actions);
  EXPECT_EQ(actions.size(), 1u);

  EXPECT_TRUE(window_has_class(list, L"ListBox"));
  EXPECT_FALSE(window_has_class(list, L"LISTBOX"));
  EXPECT_TRUE(attach_context_actions(list, nullptr));
  EXPECT_FALSE(attach_context_actions(list, nullptr));
  EXPECT_EQ(show_context_action_menu(list, 0, 0, {}), 0);
  DestroyWindow(parent);
}

TEST(ShellServices, NetworkNoticesAndTheMessagePump) {
  EXPECT_TRUE(network_failure_notice_text("xml-http-cancelled").empty());
  EXPECT_EQ(network_failure_notice_text("xml-http-timeout"),
            u"Сетевой запрос не выполнен: время ожидания истекло. Можно продолжать работу.");
  EXPECT_EQ(network_failure_notice_text("xml-http-failed"),
            u"Сетевой запрос выполнить не удалось. Можно продолжать работу.");

  // The pump leaves messages beyond the 64th for the next call.
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  test::pump_messages();
  for (int i = 0; i < 70; ++i) PostMessageW(window, WM_NULL, 0, 0);
  DemoSession session;
  EXPECT_TRUE(pump_session_messages(&session.state));
  MSG message{};
  int left = 0;
  while (PeekMessageW(&message, window, WM_NULL, WM_NULL, PM_REMOVE)) ++left;
  EXPECT_EQ(left, 6);
  EXPECT_FALSE(pump_session_messages(nullptr));
  DestroyWindow(window);

  // Nested disabling scopes keep the owner disabled until the outermost ends, and the close
  // that waited for them follows.
  HWND owner = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  HWND closing = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
  {
    WindowDisablingScope outer(session.state, owner);
    {
      WindowDisablingScope inner(session.state, owner);
      EXPECT_FALSE(IsWindowEnabled(owner));
      close_when_disabling_scopes_end(closing);
    }
    EXPECT_FALSE(IsWindowEnabled(owner));
    EXPECT_FALSE(PeekMessageW(&message, closing, WM_CLOSE, WM_CLOSE, PM_NOREMOVE));
  }
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_TRUE(PeekMessageW(&message, closing, WM_CLOSE, WM_CLOSE, PM_REMOVE));
  DestroyWindow(closing);
  DestroyWindow(owner);
}

}  // namespace
}  // namespace pelmora77

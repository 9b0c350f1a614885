// Starts the real program under Wine with a registered base, finds the launcher by its class,
// reads its list of bases, closes it and checks the exit codes.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "app/launcher/state/user_registry.h"
#include "platform/environment.h"
#include "tests/app/startup/startup_test_base.h"
#include "tests/metadata/materializer/demo_configuration_md.h"
#include "tests/support/temp_dir.h"

namespace pelmora77 {
namespace {

std::wstring program_path() {
  std::wstring path;
  for (const char* c = PELMORA_DOVORUZUDI_EXE; *c != '\0'; ++c)
    path.push_back(*c == '/' ? L'\\' : wchar_t(*c));
  // A Unix build path is reached through Wine's drive Z:.
  if (!path.empty() && path[0] == L'\\') path = L"Z:" + path;
  return path;
}

struct Process {
  PROCESS_INFORMATION info{};
  bool started = false;
  ~Process() {
    if (!started) return;
    if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info.hProcess, 99);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
  }
  DWORD wait_exit_code(DWORD milliseconds) {
    if (WaitForSingleObject(info.hProcess, milliseconds) != WAIT_OBJECT_0) return 0xFFFFFFFF;
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    return code;
  }
};

// Under a loaded Wine a process start now and then fails at once (seen: 1359, an internal error)
// before the program runs; the start is tried again then, as the platform's child start does.
bool start(Process& process, const std::wstring& arguments) {
  DWORD error = 0;
  for (int attempt = 0; attempt < 3 && !process.started; ++attempt) {
    if (attempt > 0) Sleep(250);
    std::wstring command = L"\"" + program_path() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    process.started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                     nullptr, &startup, &process.info) != FALSE;
    if (!process.started) error = GetLastError();
  }
  if (!process.started) ADD_FAILURE() << "CreateProcessW failed with " << error;
  return process.started;
}

struct FindData {
  DWORD process_id;
  HWND found;
};

BOOL CALLBACK collect_launcher(HWND window, LPARAM l) {
  auto* d = reinterpret_cast<FindData*>(l);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (owner == d->process_id && lstrcmpW(name, L"Pelmora77DovoruzudiLauncher") == 0 &&
      IsWindowVisible(window)) {
    d->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND find_launcher(DWORD process_id, DWORD timeout) {
  const ULONGLONG deadline = GetTickCount64() + timeout;
  while (GetTickCount64() < deadline) {
    FindData data{process_id, nullptr};
    EnumWindows(collect_launcher, reinterpret_cast<LPARAM>(&data));
    if (data.found != nullptr) return data.found;
    Sleep(100);
  }
  return nullptr;
}

BOOL CALLBACK collect_shell(HWND window, LPARAM l) {
  auto* d = reinterpret_cast<FindData*>(l);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (owner == d->process_id && lstrcmpW(name, L"Pelmora77RuntimeShell") == 0 &&
      IsWindowVisible(window) && IsWindowEnabled(window)) {
    d->found = window;
    return FALSE;
  }
  return TRUE;
}

// The shell of the process once it is shown and enabled (its business session started).
HWND find_shell(DWORD process_id, DWORD timeout) {
  const ULONGLONG deadline = GetTickCount64() + timeout;
  while (GetTickCount64() < deadline) {
    FindData data{process_id, nullptr};
    EnumWindows(collect_shell, reinterpret_cast<LPARAM>(&data));
    if (data.found != nullptr) return data.found;
    Sleep(100);
  }
  return nullptr;
}

// The entry writes its report right after the shell is made, so the report can still be
// missing a moment after the shell shows; wait for it.
bool wait_for_report(const std::filesystem::path& report, DWORD timeout) {
  const ULONGLONG deadline = GetTickCount64() + timeout;
  while (!std::filesystem::exists(report)) {
    if (GetTickCount64() >= deadline) return false;
    Sleep(50);
  }
  Sleep(100);  // let the single write finish
  return true;
}

// A visible top-level window of the process (other than the one given) that shows the text in
// one of its children, or null.
HWND find_window_showing(DWORD process_id, HWND other, const wchar_t* text, DWORD timeout) {
  struct Search {
    DWORD process_id;
    HWND other;
    const wchar_t* text;
    HWND found;
  };
  const ULONGLONG deadline = GetTickCount64() + timeout;
  while (GetTickCount64() < deadline) {
    Search search{process_id, other, text, nullptr};
    EnumWindows(
        [](HWND window, LPARAM l) -> BOOL {
          auto* s = reinterpret_cast<Search*>(l);
          DWORD owner = 0;
          GetWindowThreadProcessId(window, &owner);
          if (owner != s->process_id || window == s->other || !IsWindowVisible(window)) return TRUE;
          struct Inner {
            const wchar_t* text;
            bool found;
          } inner{s->text, false};
          EnumChildWindows(
              window,
              [](HWND child, LPARAM il) -> BOOL {
                auto* in = reinterpret_cast<Inner*>(il);
                wchar_t value[512] = {};
                GetWindowTextW(child, value, 512);
                if (wcsstr(value, in->text) != nullptr) in->found = true;
                return in->found ? FALSE : TRUE;
              },
              reinterpret_cast<LPARAM>(&inner));
          if (!inner.found) return TRUE;
          s->found = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) return search.found;
    Sleep(100);
  }
  return nullptr;
}

// True when nobody holds the base's lock file: an exclusive open succeeds.
bool lock_released(const std::filesystem::path& base) {
  HANDLE lock = CreateFileW((base / "1zu7.lck").wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (lock == INVALID_HANDLE_VALUE) return false;
  CloseHandle(lock);
  return true;
}

// The texts of the process's visible windows and of their children (a message box shows its
// caption and text), for a test that waited in vain for the launcher.
std::string describe_windows(DWORD process_id) {
  struct Collect {
    DWORD process_id;
    std::wstring text;
  } collect{process_id, {}};
  EnumWindows(
      [](HWND window, LPARAM l) -> BOOL {
        auto* c = reinterpret_cast<Collect*>(l);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != c->process_id || !IsWindowVisible(window)) return TRUE;
        auto add = [](HWND w, std::wstring& out) {
          wchar_t text[512] = {};
          GetWindowTextW(w, text, 512);
          if (text[0] != 0) out += std::wstring(L"[") + text + L"] ";
        };
        add(window, c->text);
        EnumChildWindows(
            window,
            [](HWND child, LPARAM inner) -> BOOL {
              wchar_t text[512] = {};
              GetWindowTextW(child, text, 512);
              if (text[0] != 0)
                *reinterpret_cast<std::wstring*>(inner) += std::wstring(text) + L" | ";
              return TRUE;
            },
            reinterpret_cast<LPARAM>(&c->text));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&collect));
  std::string out;
  for (wchar_t c : collect.text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// On a profile without the program's file associations the launcher offers them at start;
// these tests look at the launcher alone, so the check is off while they run.
class AssociationCheckOff {
 public:
  AssociationCheckOff() : saved_(user_registry().read_dword(kKey, kValue)) {
    user_registry().write_dword(kKey, kValue, 0);
  }
  ~AssociationCheckOff() {
    if (saved_) {
      user_registry().write_dword(kKey, kValue, *saved_);
    } else {
      user_registry().delete_value(kKey, kValue);
    }
  }
  AssociationCheckOff(const AssociationCheckOff&) = delete;
  AssociationCheckOff& operator=(const AssociationCheckOff&) = delete;

 private:
  static constexpr std::u16string_view kKey = u"Software\\Pelmora77\\Preferences";
  static constexpr std::u16string_view kValue = u"CheckFileAssociations";
  std::optional<uint32_t> saved_;
};

std::wstring temp_base_folder() {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder =
      std::wstring(temp) + L"pelmora-launcher-test-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  CreateDirectoryW((folder + L"\\Src").c_str(), nullptr);
  return folder + L"\\";
}

TEST(LauncherProgram, ListsTheRegisteredBaseAndClosesWithExitCodeZero) {
  AssociationCheckOff no_association_prompt;
  const std::wstring folder = temp_base_folder();
  const std::u16string path(folder.begin(), folder.end());
  const std::u16string title = u"Тестовая база лаунчера";
  ASSERT_EQ(user_registry().write_text(kLegacyTitlesKey, path, title), 0u);

  Process process;
  ASSERT_TRUE(start(process, L""));
  HWND launcher = find_launcher(process.info.dwProcessId, 20000);
  ASSERT_NE(launcher, nullptr);
  HWND list = GetDlgItem(launcher, 1001);
  ASSERT_NE(list, nullptr);
  bool listed = false;
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[512] = {};
    if (SendMessageW(list, LB_GETTEXTLEN, i, 0) >= 511) continue;
    SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    if (std::u16string(text, text + lstrlenW(text)) == title) listed = true;
  }
  EXPECT_TRUE(listed);
  PostMessageW(launcher, WM_CLOSE, 0, 0);
  EXPECT_EQ(process.wait_exit_code(20000), 0u);
  user_registry().delete_value(kLegacyTitlesKey, path);
  RemoveDirectoryW((folder + L"Src").c_str());
  RemoveDirectoryW(folder.c_str());
}

BOOL CALLBACK collect_message_box(HWND window, LPARAM l) {
  auto* d = reinterpret_cast<FindData*>(l);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (owner == d->process_id && lstrcmpW(name, L"Pelmora77.BuiltinFormPresentationHost") == 0 &&
      IsWindowVisible(window)) {
    d->found = window;
    return FALSE;
  }
  return TRUE;
}

TEST(LauncherProgram, CloseDuringAMessageBoxCancelsItAndThenCloses) {
  AssociationCheckOff no_association_prompt;
  Process process;
  ASSERT_TRUE(start(process, L""));
  HWND launcher = find_launcher(process.info.dwProcessId, 20000);
  ASSERT_NE(launcher, nullptr);
  // "Открыть внешний отчёт или обработку…" answers with a message box in this version.
  PostMessageW(launcher, WM_COMMAND, 1092, 0);
  FindData box{process.info.dwProcessId, nullptr};
  for (int i = 0; i < 100 && box.found == nullptr; ++i) {
    Sleep(100);
    EnumWindows(collect_message_box, reinterpret_cast<LPARAM>(&box));
  }
  ASSERT_NE(box.found, nullptr);
  EXPECT_FALSE(IsWindowEnabled(launcher));
  PostMessageW(launcher, WM_CLOSE, 0, 0);
  EXPECT_EQ(process.wait_exit_code(20000), 0u);
}

TEST(LauncherProgram, ExitCodesOfRefusedStarts) {
  struct Case {
    const wchar_t* arguments;
    DWORD expected;
  };
  const Case cases[] = {
      {L"--database C:\\pelmora-no-such-base", 3},
      {L"--renderer HTML5", 2},
      {L"--database", 2},
      {L"table.mxl", 2},
  };
  for (const Case& c : cases) {
    Process process;
    ASSERT_TRUE(start(process, c.arguments));
    // Wine reports exit codes modulo 256.
    EXPECT_EQ(process.wait_exit_code(20000) & 0xFF, c.expected)
        << std::string(c.arguments, c.arguments + lstrlenW(c.arguments));
  }
  // An existing folder that is not a base ends the process the same way.
  test::TempDir empty;
  Process process;
  ASSERT_TRUE(start(process, L"--database \"" + empty.path().wstring() + L"\""));
  EXPECT_EQ(process.wait_exit_code(20000) & 0xFF, 3u);
}

// The values a test-hook report of the program holds, one "key=value" per line (UTF-8).
std::map<std::string, std::string> read_report(const std::filesystem::path& path) {
  std::map<std::string, std::string> values;
  const std::vector<uint8_t> bytes = test::file_bytes(path);
  std::string text(bytes.begin(), bytes.end());
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    const size_t equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    at = end + 1;
  }
  return values;
}

std::string u8(const wchar_t* text) {
  const std::wstring wide(text);
  std::u16string units(wide.begin(), wide.end());
  std::string out;
  for (char16_t c : units) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// The main road: the program enters the demo base with a login from the command line, through
// every stage, into the shell; the test hook reports what the session held there. Closing the
// base ends the process and releases the lock.
TEST(LauncherProgram, EntersTheDemoBaseUpToTheWorkingWindow) {
  AssociationCheckOff no_association_prompt;
  test::TempDir dir;
  test::write_demo_base_copy(dir / "demo", true);
  const std::filesystem::path report = dir / "entry-report.txt";
  test::BuildCompilerScope compiler;
  platform::set_environment_variable(u"PELMORA77_TEST_ENTRY_REPORT", test::wide(report));
  Process process;
  const bool started = start(process, L"--database \"" + (dir / "demo").wstring() +
                                          L"\" --login Кладовщик --password склад77");
  platform::set_environment_variable(u"PELMORA77_TEST_ENTRY_REPORT", std::nullopt);
  ASSERT_TRUE(started);
  HWND shell = find_shell(process.info.dwProcessId, 90000);
  ASSERT_NE(shell, nullptr) << describe_windows(process.info.dwProcessId);
  ASSERT_TRUE(wait_for_report(report, 30000));
  const auto values = read_report(report);
  EXPECT_EQ(values.at("stages"),
            u8(L"Подготовка запуска...|Передача подготовленной модели runtime...|"
               L"Подготовка запуска...|Подключение собственного runtime...|"
               L"Проверка структуры информационной базы...|"
               L"Использование стартового индекса метаданных...|"
               L"Загрузка прав и интерфейса пользователя...|Формирование меню и панелей...|"
               L"Подключение сервисов runtime...|Открытие рабочего окна..."));
  EXPECT_EQ(values.at("source"), "Src");
  EXPECT_NE(values.at("model_objects"), "0");
  EXPECT_EQ(values.at("model_rights_loaded"), "1");
  EXPECT_EQ(values.at("user"), u8(L"Кладовщик"));
  EXPECT_EQ(values.at("current_rights"), u8(L"Кладовщик"));
  EXPECT_EQ(values.at("interface"), u8(L"Общий"));
  EXPECT_EQ(values.at("interface_source"), "src-user-layout");
  EXPECT_EQ(values.at("rights_profile"), u8(L"Кладовщик"));
  EXPECT_EQ(values.at("interface_commands"), "7");
  EXPECT_EQ(values.at("menus_built"), "1");
  EXPECT_EQ(values.at("global_module"), "ok");
  EXPECT_EQ(values.at("data_provider"), "1") << values.at("data_error");
  EXPECT_EQ(values.at("system_parameters_loaded"), "1");
  EXPECT_EQ(values.at("detailed_model_pending"), "0");
  // No legacy platform is installed here: no worker starts, and the password is gone anyway.
  EXPECT_EQ(values.at("native_worker"), "0");
  EXPECT_EQ(values.at("lock_held"), "1");
  EXPECT_EQ(values.at("password_held"), "0");
  // The shell holds the session: the demo interface's menus between the runtime's own, and the
  // toolbar of its panel.
  EXPECT_EQ(values.at("shell"), "1");
  EXPECT_EQ(values.at("shell_menus"),
            u8(L"Файл|Операции|Справочники|Документы|Отчеты|Настройка|Окна|Помощь"));
  EXPECT_EQ(values.at("toolbar_buttons"), "5");
  EXPECT_FALSE(lock_released(dir / "demo"));
  // "Закрыть базу" ends the session and the process, and the lock file is free again.
  PostMessageW(shell, WM_COMMAND, 1201, 0);
  EXPECT_EQ(process.wait_exit_code(20000), 0u);
  EXPECT_TRUE(lock_released(dir / "demo"));
}

// The text of another process's control (WM_GETTEXT crosses processes; the window text does not).
std::wstring control_text(HWND control) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
    return {};
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 5000, &copied);
  text.resize(copied);
  return text;
}

size_t occurrences(const std::wstring& text, const std::wstring& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Interface commands whose targets do not open yet are reported once in the message panel and
// listed by "Пока не работают" in the text editor; the exit-code request WM_APP+0x3C ends the
// process with code 19 and the lock is released.
TEST(LauncherProgram, TheShellRefusesUnbuiltCommandsAndEndsOnAnExitCodeRequest) {
  AssociationCheckOff no_association_prompt;
  test::TempDir dir;
  test::write_demo_base_copy(dir / "demo", true);
  test::BuildCompilerScope compiler;
  Process process;
  ASSERT_TRUE(start(process, L"--database \"" + (dir / "demo").wstring() +
                                 L"\" --login Кладовщик --password склад77"));
  HWND shell = find_shell(process.info.dwProcessId, 90000);
  ASSERT_NE(shell, nullptr) << describe_windows(process.info.dwProcessId);
  HWND panel = FindWindowExW(shell, nullptr, L"Pelmora77MessagePanel", nullptr);
  HWND messages = panel != nullptr ? GetDlgItem(panel, 24005) : nullptr;
  ASSERT_NE(messages, nullptr) << describe_windows(process.info.dwProcessId);
  // "Товары" of the catalogs menu, chosen twice.
  PostMessageW(shell, WM_COMMAND, 30000, 0);
  PostMessageW(shell, WM_COMMAND, 30000, 0);
  const std::wstring notice = L"Операция недоступна: Товары; Пока не работает";
  std::wstring shown;
  for (int i = 0; i < 200 && shown.find(notice) == std::wstring::npos; ++i) {
    Sleep(50);
    shown = control_text(messages);
  }
  Sleep(300);
  shown = control_text(messages);
  EXPECT_EQ(occurrences(shown, notice), 1u) << u8(shown.c_str());
  // "Пока не работают" of the settings opens the list in the text editor.
  PostMessageW(shell, WM_COMMAND, 45023, 0);
  HWND editor = nullptr;
  for (int i = 0; i < 200 && editor == nullptr; ++i) {
    Sleep(50);
    editor = FindWindowW(L"Pelmora77RuntimeTextEditor", L"Пока не работают");
  }
  ASSERT_NE(editor, nullptr) << describe_windows(process.info.dwProcessId);
  const std::wstring listed = control_text(GetDlgItem(editor, 100));
  EXPECT_NE(listed.find(L"Операция: Товары\r\nПричина: Пока не работает"), std::wstring::npos)
      << u8(listed.c_str());
  PostMessageW(editor, WM_CLOSE, 0, 0);
  for (int i = 0; i < 100 && IsWindow(editor); ++i) Sleep(50);
  EXPECT_FALSE(IsWindow(editor));
  PostMessageW(shell, WM_APP + 0x3C, 0, 0);
  EXPECT_EQ(process.wait_exit_code(20000), 19u);
  EXPECT_TRUE(lock_released(dir / "demo"));
}

// The same road for a base that has only its configuration file: the configuration is projected
// from 1Zu7.MD, the runtime library beside the program is bound, and the user's interface and
// rights come from the file's user definitions.
TEST(LauncherProgram, EntersAnMdOnlyCopyOfTheDemoBaseThroughTheRuntimeLibrary) {
  AssociationCheckOff no_association_prompt;
  test::TempDir dir;
  test::write_demo_base_copy(dir / "demo", true);
  std::filesystem::remove_all(dir / "demo" / "Src");
  const std::vector<uint8_t> configuration = test::demo_configuration_file();
  test::write_file(dir / "demo" / "1Zu7.MD",
                   std::string(configuration.begin(), configuration.end()));
  const std::filesystem::path report = dir / "entry-report.txt";
  test::BuildCompilerScope compiler;
  platform::set_environment_variable(u"PELMORA77_TEST_ENTRY_REPORT", test::wide(report));
  Process process;
  const bool started = start(process, L"--database \"" + (dir / "demo").wstring() +
                                          L"\" --login Кладовщик --password склад77");
  platform::set_environment_variable(u"PELMORA77_TEST_ENTRY_REPORT", std::nullopt);
  ASSERT_TRUE(started);
  HWND shell = find_shell(process.info.dwProcessId, 90000);
  ASSERT_NE(shell, nullptr) << describe_windows(process.info.dwProcessId);
  ASSERT_TRUE(wait_for_report(report, 30000));
  const auto values = read_report(report);
  EXPECT_EQ(values.at("stages"),
            u8(L"Подготовка запуска...|Передача подготовленной модели runtime...|"
               L"Подготовка запуска...|Подключение собственного runtime...|"
               L"Проверка структуры информационной базы...|"
               L"Использование стартового индекса метаданных...|"
               L"Загрузка прав и интерфейса пользователя...|Формирование меню и панелей...|"
               L"Подключение сервисов runtime...|Открытие рабочего окна..."));
  EXPECT_EQ(values.at("source"), u8(L"1Zu7.MD (резервный режим)"));
  EXPECT_NE(values.at("model_objects"), "0");
  EXPECT_EQ(values.at("user"), u8(L"Кладовщик"));
  EXPECT_EQ(values.at("current_rights"), u8(L"Кладовщик"));
  EXPECT_EQ(values.at("interface"), u8(L"Общий"));
  EXPECT_EQ(values.at("interface_source"), "md-userdef-layout");
  // The rights come from the model's definitions: no profile text is loaded for a file.
  EXPECT_EQ(values.at("rights_profile"), "");
  EXPECT_EQ(values.at("menus_built"), "1");
  EXPECT_EQ(values.at("global_module"), "ok");
  EXPECT_EQ(values.at("runtime_library_bound"), "1");
  EXPECT_EQ(values.at("data_provider"), "1") << values.at("data_error");
  EXPECT_EQ(values.at("password_held"), "0");
  EXPECT_EQ(values.at("shell"), "1");
  PostMessageW(shell, WM_CLOSE, 0, 0);
  EXPECT_EQ(process.wait_exit_code(20000), 0u);
  EXPECT_TRUE(lock_released(dir / "demo"));
}

}  // namespace
}  // namespace pelmora77

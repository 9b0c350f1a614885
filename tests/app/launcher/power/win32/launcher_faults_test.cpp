// Faults that end a process, seen from outside it: a helper program that crashes on purpose
// must leave its crash record on its standard error and end with the exception's code; the
// power-exit observer must end a process that cannot close with 1460, wait for a commit that
// runs at the deadline (but not for good), and let the real program close in order (exit 0)
// when it is suspended with or without a message box open.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "storage/transaction/read_coordination.h"
#include "tests/storage/transaction/fixture_outcome.h"
#include "tests/support/temp_dir.h"

namespace pelmora77 {
namespace {

namespace fixture = test::crash_fixture;

std::wstring build_path_of(const char* unix_path) {
  std::wstring path;
  for (const char* c = unix_path; *c != '\0'; ++c) path.push_back(*c == '/' ? L'\\' : wchar_t(*c));
  // A Unix build path is reached through Wine's drive Z:.
  if (!path.empty() && path[0] == L'\\') path = L"Z:" + path;
  return path;
}

struct ChildRun {
  DWORD exit_code = 0xFFFFFFFF;
  std::string output;  // standard output and error together
  std::chrono::milliseconds took{0};
};

// Runs a program to its end (at most timeout_ms) with its output in a file.
ChildRun run_child(const std::wstring& program, const std::wstring& arguments, DWORD timeout_ms,
                   const test::TempDir& dir) {
  ChildRun run;
  const std::wstring output_path = (dir.path() / "child-output.txt").wstring();
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE output = CreateFileW(output_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                              CREATE_ALWAYS, 0, nullptr);
  if (output == INVALID_HANDLE_VALUE) return run;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = output;
  startup.hStdError = output;
  std::wstring command = L"\"" + program + L"\" " + arguments;
  PROCESS_INFORMATION info{};
  const auto started = std::chrono::steady_clock::now();
  const bool ok = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                 nullptr, &startup, &info) != FALSE;
  CloseHandle(output);
  if (!ok) return run;
  if (WaitForSingleObject(info.hProcess, timeout_ms) == WAIT_OBJECT_0) {
    GetExitCodeProcess(info.hProcess, &run.exit_code);
  } else {
    TerminateProcess(info.hProcess, 99);
  }
  run.took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  run.output = test::read_file(dir.path() / "child-output.txt");
  return run;
}

ChildRun run_probe(const std::wstring& arguments, const test::TempDir& dir) {
  return run_child(build_path_of(LAUNCHER_FAULT_PROBE_EXE), arguments, 30000, dir);
}

// Wine reports exit codes modulo 256.
constexpr DWORD low_byte(DWORD code) { return code & 0xFF; }

TEST(LauncherFaults, AnExceptionWritesTheCrashRecordAndEndsWithItsCode) {
  struct Case {
    const char* name;
    const wchar_t* arguments;
    DWORD exit_code;
    const char* record_parts[4];
  };
  const Case cases[] = {
      {"raised on purpose",
       L"raise E0504C41",
       0xE0504C41,
       {"code=0xe0504c41;fault-rva=0x", ";form-phase=", ";frame-rva=0x", nullptr}},
      {"access violation",
       L"access",
       0xC0000005,
       {"code=0xc0000005;fault-rva=0x", ";access=1;address=0x0;eip-rva=0x", ";esp=0x",
        ";frame-rva=0x"}},
      {"during a start-up stage",
       L"stage-raise E0504C42",
       0xE0504C42,
       {"Открытие рабочего окна...; exception=0xE0504C42", nullptr, nullptr, nullptr}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const ChildRun run = run_probe(c.arguments, dir);
    EXPECT_EQ(low_byte(run.exit_code), low_byte(c.exit_code));
    for (const char* part : c.record_parts) {
      if (part == nullptr) continue;
      EXPECT_NE(run.output.find(part), std::string::npos) << part << "\n" << run.output;
    }
  }
}

TEST(LauncherFaults, ASessionThatCannotCloseEndsWith1460AtTheDeadline) {
  test::TempDir dir;
  const ChildRun run = run_probe(L"power", dir);
  EXPECT_EQ(low_byte(run.exit_code), low_byte(1460));
  EXPECT_NE(run.output.find("suspend"), std::string::npos);
  EXPECT_GE(run.took.count(), 2000);
}

TEST(LauncherFaults, ACommitRunningAtTheDeadlineGetsItsGraceButNotMore) {
  struct Case {
    const char* name;
    const wchar_t* hold_ms;
    bool finishes;
  };
  const Case cases[] = {
      // Held past the deadline but within the grace: the commit ends, then the process.
      {"ends within the grace", L"2800", true},
      // Held far past the grace: the process ends mid-commit and recovery makes it whole.
      {"stuck", L"60000", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    fixture::write_old_state(dir.path());
    const std::wstring root = dir.path().wstring();
    const ChildRun run =
        run_probe(L"power-commit \"" + root + L"\" " + std::wstring(c.hold_ms), dir);
    EXPECT_EQ(low_byte(run.exit_code), low_byte(1460));
    if (c.finishes) {
      EXPECT_EQ(fixture::classify(dir.path()), fixture::Outcome::new_state);
      continue;
    }
    EXPECT_LT(run.took.count(), 20000);
    EXPECT_EQ(fixture::classify(dir.path()), fixture::Outcome::mixed);
    database::recover_transaction_root(dir.path().u16string());
    EXPECT_NE(fixture::classify(dir.path()), fixture::Outcome::mixed);
  }
}

struct ProgramWindows {
  DWORD process_id;
  const wchar_t* class_name;
  bool visible_only;
  HWND found;
};

BOOL CALLBACK find_program_window(HWND window, LPARAM l) {
  auto* d = reinterpret_cast<ProgramWindows*>(l);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (owner == d->process_id && lstrcmpW(name, d->class_name) == 0 &&
      (!d->visible_only || IsWindowVisible(window))) {
    d->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND wait_for_window(DWORD process_id, const wchar_t* class_name, bool visible_only) {
  for (int i = 0; i < 200; ++i) {
    ProgramWindows data{process_id, class_name, visible_only, nullptr};
    EnumWindows(find_program_window, reinterpret_cast<LPARAM>(&data));
    if (data.found != nullptr) return data.found;
    Sleep(100);
  }
  return nullptr;
}

// Under Wine without a window manager, hiding a managed top-level window waits up to 2 s for
// an acknowledgement that never comes, which alone would use up the close deadline. For this
// test the program's windows are unmanaged (a Wine-only setting of the program in the test
// prefix), so that hiding is immediate as on a desktop; the setting goes when the test ends.
class UnmanagedWindowsUnderWine {
 public:
  UnmanagedWindowsUnderWine() {
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr) return;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
      return;
    }
    const wchar_t no[] = L"N";
    RegSetValueExW(key, L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(no), sizeof(no));
    RegCloseKey(key);
    set_ = true;
  }
  ~UnmanagedWindowsUnderWine() {
    if (!set_) return;
    RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\pelmora_dovoruzudi.exe");
  }
  UnmanagedWindowsUnderWine(const UnmanagedWindowsUnderWine&) = delete;
  UnmanagedWindowsUnderWine& operator=(const UnmanagedWindowsUnderWine&) = delete;

 private:
  static constexpr wchar_t kKey[] =
      L"Software\\Wine\\AppDefaults\\pelmora_dovoruzudi.exe\\X11 Driver";
  bool set_ = false;
};

TEST(LauncherFaults, TheProgramClosesInOrderOnSuspend) {
  UnmanagedWindowsUnderWine unmanaged;
  struct Case {
    const char* name;
    bool message_box_open;
  };
  const Case cases[] = {{"nothing open", false}, {"a message box open", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::wstring command = L"\"" + build_path_of(PELMORA_DOVORUZUDI_EXE) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &info));
    const DWORD id = info.dwProcessId;
    HWND launcher = wait_for_window(id, L"Pelmora77DovoruzudiLauncher", true);
    HWND observer = wait_for_window(id, L"Pelmora77.PowerExitObserver.v1", false);
    EXPECT_NE(launcher, nullptr);
    EXPECT_NE(observer, nullptr);
    if (launcher != nullptr && c.message_box_open) {
      // "Открыть внешний отчёт или обработку…" answers with a message box in this version.
      PostMessageW(launcher, WM_COMMAND, 1092, 0);
      EXPECT_NE(wait_for_window(id, L"Pelmora77.BuiltinFormPresentationHost", true), nullptr);
    }
    if (observer != nullptr) PostMessageW(observer, WM_POWERBROADCAST, 4 /* PBT_APMSUSPEND */, 0);
    DWORD code = 0xFFFFFFFF;
    if (WaitForSingleObject(info.hProcess, 20000) == WAIT_OBJECT_0) {
      GetExitCodeProcess(info.hProcess, &code);
    } else {
      TerminateProcess(info.hProcess, 99);
    }
    EXPECT_EQ(code, 0u);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
  }
}

}  // namespace
}  // namespace pelmora77

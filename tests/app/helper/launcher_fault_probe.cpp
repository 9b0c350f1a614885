// Test helper program for the faults the launcher handles in a process of its own:
//   raise <hex code>           installs the crash-record filter and raises the exception
//   access                     installs the filter and writes through a null pointer
//   stage-raise <hex code>     the same as raise while a start-up stage runs
//   power                      starts the power-exit observer for a window that never closes,
//                              then suspends: the observer must end the process with 1460
//   power-commit <root> <ms>   the same while a commit of the crash fixture in root is held
//                              at its first applied target for ms milliseconds
// The crash record goes to the standard error, as the filter writes it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/launcher/power/crash_record.h"
#include "app/launcher/power/win32/crash_record_filter.h"
#include "app/launcher/power/win32/power_exit_observer.h"
#include "storage/transaction/commit_steps.h"
#include "storage/transaction/file_transaction.h"
#include "tests/storage/transaction/helper/crash_fixture.h"

namespace db = pelmora77::database;
namespace fixture = pelmora77::test::crash_fixture;

namespace {

DWORD hold_ms = 0;
HANDLE commit_held = nullptr;

void hold_first_applied_target(const char* step) {
  if (std::string(step) != "target-applied" || WaitForSingleObject(commit_held, 0) == 0) return;
  SetEvent(commit_held);
  Sleep(hold_ms);
}

// The session that cannot close: the launcher stand-in swallows the observer's request.
LRESULT CALLBACK deaf_launcher_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcW(window, message, w, l);
}

HWND make_deaf_launcher() {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = deaf_launcher_proc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"Pelmora77.FaultProbeLauncher";
  RegisterClassW(&window_class);
  return CreateWindowExW(0, window_class.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                         window_class.hInstance, nullptr);
}

int suspend_and_wait(HWND launcher) {
  if (pelmora77::start_power_exit_observer(launcher) != 0) return 5;
  HWND observer = FindWindowW(L"Pelmora77.PowerExitObserver.v1", nullptr);
  if (observer == nullptr) return 6;
  std::printf("suspend\n");
  std::fflush(stdout);
  PostMessageW(observer, WM_POWERBROADCAST, 4 /* PBT_APMSUSPEND */, 0);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 7;
}

int run_power_commit(const std::string& root, DWORD milliseconds) {
  HWND launcher = make_deaf_launcher();
  const std::u16string wide_root(root.begin(), root.end());
  hold_ms = milliseconds;
  commit_held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  db::set_commit_step_observer(hold_first_applied_target);
  std::thread writer([&] {
    db::FileTransaction transaction(wide_root, fixture::selected_files(wide_root),
                                    db::CommitMode::durable, db::LockMode::shared);
    fixture::stage_change(transaction, wide_root);
    transaction.commit();
  });
  writer.detach();
  if (WaitForSingleObject(commit_held, 20000) != WAIT_OBJECT_0) return 8;
  return suspend_and_wait(launcher);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "raise" || mode == "access" || mode == "stage-raise") {
    SetUnhandledExceptionFilter(pelmora77::write_crash_record);
    if (mode == "stage-raise") pelmora77::publish_startup_stage(u"Открытие рабочего окна...");
    if (mode == "access") {
      volatile int* nowhere = nullptr;
      *nowhere = 1;
    }
    const DWORD code = argc > 2 ? std::strtoul(argv[2], nullptr, 16) : 0xE0000001;
    RaiseException(code, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    return 9;
  }
  if (mode == "power") return suspend_and_wait(make_deaf_launcher());
  if (mode == "power-commit" && argc > 3)
    return run_power_commit(argv[2], std::strtoul(argv[3], nullptr, 10));
  std::fprintf(stderr, "unknown mode\n");
  return 2;
}

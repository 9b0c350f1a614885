// The power-exit observer: a thread with a hidden window that hears the system's suspend
// notification. On the first suspend it sets a deadline, asks the launcher to close the session
// in order and, should the process still live at the deadline, ends it with code 1460; a commit
// that is still running then gets a short grace first (app/launcher/power/power_exit_schedule.h).
// The request is made once per process; a later resume does not cancel it.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

namespace pelmora77 {

struct PowerExitBlock {
  HWND launcher_window = nullptr;  // written before the thread starts
  HWND observer_window = nullptr;
  void* notification = nullptr;  // the suspend-notification registration
  HANDLE started_event = nullptr;
  // The deadline is stored before requested, both with release order: a reader that sees
  // requested (acquire) sees the deadline too.
  std::atomic<bool> requested{false};
  std::atomic<uint64_t> deadline{0};
  DWORD status = 0;
};

// The number of the registered message "Pelmora77.PowerExit.Request.v1"; 0 when unavailable.
UINT power_exit_request_message();

DWORD WINAPI power_exit_observer_thread(void* block);
LRESULT CALLBACK power_exit_observer_window_proc(HWND window, UINT message, WPARAM w, LPARAM l);
// Waits for the deadline (and a running commit's grace), then ends the process with 1460.
[[noreturn]] void wait_for_power_exit_deadline(PowerExitBlock& block);

// The runner's start of the observer for the launcher window: 0 when the observer runs, else
// the failure (1 for a start-up that did not finish in time or a block made for another
// window). The block lives until the process ends; starting again reuses it.
DWORD start_power_exit_observer(HWND launcher);

// The warning the runner shows when the observer could not be started.
inline constexpr const wchar_t* kPowerExitUnavailableText =
    L"Не удалось включить автоматическое завершение Pelmora при переходе компьютера в сон.";

}  // namespace pelmora77

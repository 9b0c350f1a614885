// The session clock on the launcher window: timer 1571 and the local SYSTEMTIME date.
#include <windows.h>

#include "app/launcher/state/application_state.h"
#include "app/launcher/state/session_clock.h"
#include "app/launcher/window/win32/launcher_window.h"

namespace pelmora77 {

LocalDate local_today() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay};
}

bool start_session_clock_timer(State& state) {
  HWND launcher = static_cast<HWND>(state.launcher_window);
  if (launcher == nullptr || !IsWindow(launcher)) return true;
  return SetTimer(launcher, kSessionClockTimer, kSessionClockIntervalMs, nullptr) != 0;
}

void stop_session_clock_timer(State& state) {
  HWND launcher = static_cast<HWND>(state.launcher_window);
  if (launcher != nullptr && IsWindow(launcher)) KillTimer(launcher, kSessionClockTimer);
}

}  // namespace pelmora77

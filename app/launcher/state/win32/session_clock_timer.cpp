// The session clock on the launcher window: timer 1571 and the local SYSTEMTIME date.
#include <windows.h>

#include "app/launcher/state/application_state.h"
#include "app/launcher/state/session_clock.h"
#include "app/launcher/window/win32/launcher_window.h"
#include "app/presentation/win32/modal_scope.h"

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

void show_settings_folder_failure(const State& state, const std::u16string& folder) {
  HWND owner = static_cast<HWND>(state.shell_window);
  if (owner == nullptr || !IsWindow(owner)) owner = static_cast<HWND>(state.launcher_window);
  if (owner == nullptr || !IsWindow(owner) || state.api_own_session) return;
  const std::wstring text = L"Не удалось открыть каталог пользовательских настроек:\n" +
                            std::wstring(folder.begin(), folder.end());
  presentation::show_message_box(owner, text, L"Настройки", MB_OK | MB_ICONWARNING);
}

}  // namespace pelmora77

#include "app/startup/win32/startup_failure_report.h"

#include <windows.h>

#include "app/launcher/splash/win32/loading_splash.h"
#include "app/presentation/win32/modal_scope.h"

namespace pelmora77 {

void report_startup_failure(State& state, const StartupFailureRow& row,
                            const std::u16string& message) {
  if (auto* splash = static_cast<LoadingSplashState*>(state.splash_controller))
    close_loading_splash(*splash);
  state.phase = "database_entry";
  state.failure_code = row.code;
  state.failure_message = message;
  state.failure_number = row.number;
  state.failure_area = row.area;
  state.start_failed = true;
  if (state.api_own_session) return;
  const std::u16string caption(row.caption);
  presentation::show_message_box(
      static_cast<HWND>(state.launcher_window), std::wstring(message.begin(), message.end()),
      std::wstring(caption.begin(), caption.end()).c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace pelmora77

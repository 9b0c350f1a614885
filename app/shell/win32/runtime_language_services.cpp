// The shell's language services: the builder and the bodies of the status-line and idle slots.
#include "app/shell/win32/runtime_language_services.h"

#include <atomic>
#include <string>

#include "app/presentation/win32/window_factory.h"
#include "app/shell/idle_interval.h"
#include "app/shell/win32/idle_processing_timer.h"
#include "app/shell/win32/text_editor_window.h"
#include "core/text/text.h"
#include "core/value/runtime/runtime_responses.h"

namespace pelmora77 {
namespace {

// Idle ticks run the session's idle handler; tests may put another procedure in its place.
std::atomic<TIMERPROC> idle_timer_procedure{idle_processing_timer_proc};

module::MessageWindowResult status_result(const char* code) { return {true, code}; }

module::MessageWindowResult show_status_text(HWND owner, const StatusLineHost& host,
                                             std::string_view text) {
  if (owner == nullptr) return status_result("ok");
  HWND root = presentation::find_presentation_root(owner);
  if (root != nullptr && presentation::find_inactive_ancestor(root) != nullptr)
    return status_result("owner-status-inactive");
  HWND line = host ? host() : nullptr;
  if (line == nullptr || !IsWindow(line)) return status_result("status-line-host-unavailable");
  const std::u16string wide = utf8_to_utf16(text);
  if (!SetWindowTextW(line, reinterpret_cast<const wchar_t*>(wide.c_str())))
    return status_result("status-line-host-failed");
  UpdateWindow(line);
  return status_result("ok");
}

module::RuntimeResponse register_idle_processing(
    State* state,
    const std::optional<module::RuntimeSessionState::IdleCallbackRegistration>& registration) {
  HWND launcher = state != nullptr ? static_cast<HWND>(state->launcher_window) : nullptr;
  if (launcher == nullptr || !IsWindow(launcher))
    return module::make_error_response("idle-processing-window-unavailable");
  if (!registration) {
    KillTimer(launcher, kIdleProcessingTimer);
    return module::make_value_response(module::RuntimeValue());
  }
  const std::optional<uint32_t> milliseconds = idle_interval_milliseconds(registration->interval);
  if (!milliseconds) return module::make_error_response("idle-processing-interval-out-of-range");
  if (SetTimer(launcher, kIdleProcessingTimer, *milliseconds, idle_timer_procedure.load()) == 0)
    return module::make_error_response("idle-processing-timer-failed");
  return module::make_value_response(module::RuntimeValue());
}

}  // namespace

void make_runtime_language_services(module::RuntimeLanguageServices& services, State* state,
                                    HWND owner, StatusLineHost status_host) {
  services = module::RuntimeLanguageServices();
  services.text_editor = [owner](const module::TextEditorRequest& request) {
    return open_text_editor(owner, request);
  };
  services.idle_processing_host =
      [state](const std::optional<module::RuntimeSessionState::IdleCallbackRegistration>&
                  registration) { return register_idle_processing(state, registration); };
  services.status_line = [owner, host = std::move(status_host)](std::string_view text) {
    return show_status_text(owner, host, text);
  };
}

void set_idle_processing_timer_procedure(TIMERPROC procedure) {
  idle_timer_procedure.store(procedure);
}

}  // namespace pelmora77

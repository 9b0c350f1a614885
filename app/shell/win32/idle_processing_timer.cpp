// The idle processing timer's procedure over the launcher's state.
#include "app/shell/win32/idle_processing_timer.h"

#include <memory>
#include <utility>

#include "app/launcher/state/application_state.h"
#include "app/launcher/window/win32/launcher_window.h"
#include "app/presentation/win32/window_factory.h"
#include "app/shell/win32/runtime_window_registry.h"
#include "forms/module/card_context.h"
#include "runtime/system/runtime_session_state.h"

namespace pelmora77 {
namespace {

IdleFormRunnerLookup& idle_form_lookup() {
  static IdleFormRunnerLookup lookup;
  return lookup;
}

// The first live, enabled card or list window of the session whose form can run the procedure.
IdleProcedureRunner first_idle_form(State& state) {
  const IdleFormRunnerLookup& lookup = idle_form_lookup();
  if (!lookup) return {};
  for (HWND window : list_open_runtime_windows(state)) {
    if (!IsWindow(window) || !IsWindowEnabled(window)) continue;
    const std::wstring class_name = presentation::window_class_name(window);
    if (class_name != L"Pelmora77ApplicationCard" && class_name != L"Pelmora77ApplicationList")
      continue;
    if (IdleProcedureRunner runner = lookup(window)) return runner;
  }
  return {};
}

}  // namespace

void set_idle_form_runner_lookup(IdleFormRunnerLookup lookup) {
  idle_form_lookup() = std::move(lookup);
}

void CALLBACK idle_processing_timer_proc(HWND window, UINT, UINT_PTR timer, DWORD) {
  State* state = current_state();
  std::shared_ptr<module::RuntimeSessionState> session;
  if (state != nullptr && state->startup_runtime != nullptr)
    session = state->startup_runtime->session_state;
  IdleProcessingPorts ports;
  ports.state_ready = state != nullptr && !state->closing;
  ports.find_form = [state] { return first_idle_form(*state); };
  ports.kill_timer = [window, timer] { KillTimer(window, timer); };
  run_idle_processing_tick(session.get(), ports);
}

}  // namespace pelmora77

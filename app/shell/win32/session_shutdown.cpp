// Session shutdown: asking the runtime windows to close, then releasing the session.
#include "app/shell/win32/session_shutdown.h"

#include "app/launcher/state/win32/session_hooks.h"
#include "app/launcher/window/win32/launcher_window.h"
#include "app/shell/operation_notices.h"
#include "app/shell/win32/external_message_log.h"
#include "app/shell/win32/idle_processing_timer.h"
#include "app/shell/win32/runtime_language_services.h"
#include "app/shell/win32/runtime_window_registry.h"
#include "app/shell/win32/shell_menus.h"
#include "app/startup/session_lifecycle.h"
#include "app/startup/win32/information_base_entry.h"

namespace pelmora77 {
namespace {

void close_all(State& state) {
  for (HWND window : list_open_runtime_windows(state)) {
    if (IsWindow(window)) SendMessageW(window, WM_CLOSE, 0, 0);
  }
}

}  // namespace

bool begin_session_shutdown(State& state) {
  state.closing = true;
  if (state.busy_depth != 0) {
    // The operation that holds the depth closes the shell when it returns to 0.
    state.deferred_close = true;
    close_all(state);
    return false;
  }
  state.deferred_close = false;
  close_all(state);
  prune_closed_runtime_windows(state);
  if (state.runtime_windows.empty()) return true;
  state.closing = false;
  return false;
}

void end_session(State& state) {
  close_external_message_log(state);
  state.shell_message_edit = nullptr;
  // The data session, the native worker, the language runtime, the runtime library, the rights
  // and the interface of the user.
  release_session_runtime(state);
  state.model.reset();
  state.metadata_index.reset();
  state.model_index_ready = false;
  state.source_root.reset();
  state.source_root_accepted = false;
  // Late results of the background start-up belong to no session any more.
  abandon_background_data_session(state);
  invalidate_startup_generation(state);
  HWND launcher = static_cast<HWND>(state.launcher_window);
  if (launcher != nullptr && IsWindow(launcher)) {
    KillTimer(launcher, kIdleProcessingTimer);
    KillTimer(launcher, kSessionClockTimer);
  }
  state.base_change_watch.reset();
  release_panel_pictures(state);
  state.interface_bindings.clear();
  state.interface_binding_index.clear();
  clear_operation_notices(state);
  state.navigator_entries.clear();
  state.main_menu_entries.clear();
  state.menus_built = false;
  state.runtime_windows.clear();
  state.active_runtime_window = nullptr;
  state.deferred_releases.clear();
  state.global_module_pending = false;
  state.background_data_session_acknowledged = false;
  state.first_paint_seen = false;
  state.startup_state = 0;
  state.password.clear();
  release_base_lock(state);
}

void defer_context_release(State& state, void* object, void (*release)(void*),
                           const std::u16string& label) {
  HWND shell = static_cast<HWND>(state.shell_window);
  if (shell != nullptr && IsWindow(shell)) {
    state.deferred_releases.push_back({object, release, label});
    PostMessageW(shell, kRunDeferredReleasesMessage, 0, 0);
    return;
  }
  if (object != nullptr && release != nullptr) release(object);
}

}  // namespace pelmora77

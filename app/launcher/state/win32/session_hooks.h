// Operations that the launcher window calls and that belong to neighbouring work not built
// yet: the tray authorization of external-report sessions, the runtime API pipe, the
// power-exit observer, the association check, the operation notices and the session clock; the
// runtime shell, its registry of runtime windows and the session shutdown are declared here for
// the launcher and built in app/shell/win32/. Each does the least
// that keeps the launcher's own behaviour whole; the work that builds the subsystem replaces
// the body here and keeps the signature.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "app/launcher/state/application_state.h"

namespace pelmora77 {

// Tray authorization of an external-report session. Adding the tray icon fails until the tray
// exists, so the launcher then stays visible.
bool add_tray_icon(State& state);
void end_tray_authorization(State& state);
// Brings checkboxes 1091 and 1094 in line with the state.
void refresh_tray_controls(State& state);
// Stores "KeepExternalAuthorization" from checkbox 1094; false when the write failed.
bool store_keep_authorization(State& state, bool keep);
// Opens the external reports queued in the state.
void open_pending_external_reports(State& state);

// The runtime API pipe: started at launcher creation, polled by timer 0x504D41, closed on
// destruction. The endpoint is not started yet, so the timer never runs.
void start_api_pipe_endpoint(State& state);
void poll_api_pipe(State& state);
void close_api_pipe(State& state);

// True when the power-exit observer's shared block says an exit was requested.
bool power_exit_requested();

// The prompt that offers to register the ERT and MXL associations, owned by the given window.
void run_association_check_prompt(State& state, HWND owner);

// Shows the operation notices that wait for the user (app/shell/win32/).
void show_operation_notices(State& state);

// Sets the wait cursor over a window whose owner is busy; true when an ancestor is busy
// (app/shell/win32/runtime_window_registry.cpp).
bool refresh_owner_wait_cursor(HWND window);

// The runtime shell main window of the session (app/shell/win32/runtime_shell_window.cpp);
// false when it could not be created.
bool create_runtime_shell(State& state);
// The runtime windows of the session that are still open (app/shell/win32/).
std::vector<HWND> list_open_runtime_windows(State& state);

// Tick of the session clock (timer 1571; app/shell/win32/session_clock_services.cpp).
void session_clock_tick(State& state);
// Asks every runtime window to close; true when none is left and the session may end now
// (app/shell/win32/session_shutdown.cpp).
bool begin_session_shutdown(State& state);
// Releases what the session held and closes the base's lock; never fails.
void end_session(State& state);

// The Src creation worker: builds the source tree of the base from its 1Zu7.MD.
SrcCreationResult create_src_from_md(const std::u16string& base_path,
                                     const std::atomic<bool>& cancel, bool extract_mxl_as_is);

}  // namespace pelmora77

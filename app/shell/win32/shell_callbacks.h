// Callbacks that the shell hands to module code and to the session's long operations: the notice
// of a failed network request, the message pump that keeps windows alive while an operation runs
// on the UI thread, and the window-disabling scope around operations that must block the user.
//
// Promises:
//  - The network notice never shows anything from inside the network callback: it queues the
//    text for the shell, whose delivery timer shows it; a cancelled request queues nothing.
//  - The pump dispatches at most 64 messages per call and leaves the rest queued; a WM_QUIT is
//    posted again and ends every later pump.
//  - Nested disabling scopes keep the owner disabled until the outermost one ends; the windows
//    whose close waited for the scopes are closed only then.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "app/launcher/state/application_state.h"

namespace pelmora77 {

// The text the user sees for a failed network request; empty for a cancelled one.
std::u16string network_failure_notice_text(std::string_view code);

// Queues the notice of a failed network request for the shell's message log.
void notify_network_request_failure(State* state, std::string_view code);

// Dispatches up to 64 pending messages; false once a WM_QUIT was seen or when the session ends.
bool pump_session_messages(State* state);

// Disables the owner (the shell when the owner is not a window) while the scope lives.
class WindowDisablingScope {
 public:
  WindowDisablingScope(State& state, HWND owner);
  ~WindowDisablingScope();
  WindowDisablingScope(const WindowDisablingScope&) = delete;
  WindowDisablingScope& operator=(const WindowDisablingScope&) = delete;

 private:
  HWND owner_ = nullptr;
  bool disabled_owner_ = false;
};

// Asks for the window to be closed when the last disabling scope of the thread ends; closes it
// at once (WM_CLOSE posted) when no scope runs.
void close_when_disabling_scopes_end(HWND window);

}  // namespace pelmora77

// Window side of the operation notices (app/shell/operation_notices.h): reporting a notice to the
// shell or the launcher (WM_APP+0x378), showing the notices in the message log, and the
// "Пока не работают" list in the text editor.
//
// Promises: reporting never shows anything from inside the caller; the notice is shown when the
// window takes the posted message. A notice that could not be delivered stays to be shown by the
// next WM_APP+0x378.
#pragma once

#include <windows.h>

#include <string>

#include "app/launcher/state/application_state.h"

namespace pelmora77 {

// Records the notice and asks the shell (or the launcher without a shell) to show it.
void report_operation_notice(State& state, const std::u16string& operation,
                             const std::u16string& reason);

// The notices not shown yet, in the message log (declared for the launcher in
// app/launcher/state/win32/session_hooks.h).
void show_operation_notices(State& state);

// Opens the notices and the interface commands without a runtime implementation in the text
// editor, owned by the window.
void show_not_yet_working_list(State& state, HWND owner);

}  // namespace pelmora77

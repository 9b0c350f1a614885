// The runtime shell: the main window of an information base opened in the own runtime. It holds
// the configuration's menu bar with the runtime's own menus, the interface's toolbar, the
// workspace in which runtime windows live, the message panel, the row of window tabs with its
// close-all button and the status bar. Its window procedure routes commands, starts the business
// session when the base entry asks (WM_APP+0x88), defers commands while the global module waits
// in a dialog of its own, accepts exit-code requests (WM_APP+0x2B ... 0x41) and ends the session
// when the shell is closed: closing the base ends the process unless the launcher keeps an
// authorized external session in the tray.
//
// Promises:
//  - create_runtime_shell answers false and leaves the state's shell handle null when the window
//    cannot be made; the window class stays registered for the process.
//  - Every exit-code request sets the state's exit code and closes the shell by its normal path.
//  - The shell's WM_DESTROY releases the runtime windows and the session, and leaves the state's
//    shell handles null.
#pragma once

#include <windows.h>

#include <string>

#include "app/launcher/state/application_state.h"

namespace pelmora77 {

inline constexpr wchar_t kRuntimeShellClass[] = L"Pelmora77RuntimeShell";
inline constexpr wchar_t kRuntimeShellCaption[] = L"Pelmora: собственный runtime";

inline constexpr UINT kStartBusinessSessionMessage = WM_APP + 0x88;
inline constexpr UINT kToolbarWarmupMessage = WM_APP + 0x84;

// Control ids of the shell's children.
inline constexpr int kShellTabsId = 24003;
inline constexpr int kShellStatusId = 24004;
inline constexpr int kShellMessageEditId = 24005;
inline constexpr int kShellCloseAllId = 24006;

// The exit code that an exit-code request WM_APP+offset sets; 0 for offsets that are none.
int32_t exit_code_of_request(UINT message);

LRESULT CALLBACK runtime_shell_window_proc(HWND window, UINT message, WPARAM w, LPARAM l);

// The UI thread's record shared with the services of module code: while the global module's own
// start-up code runs on this thread (the suppression flag) and waits in a dialog, commands other
// than the window and language commands are queued and replayed later.
void set_startup_suppression(bool on);
bool startup_suppression();
// Queues a text for the message panel; shown when the shell delivers queued texts.
void queue_pending_message_text(const std::u16string& text);

}  // namespace pelmora77

// The session clock on the Windows build: session_clock_tick (declared with the launcher's hooks,
// run by its timer 1571) over the real clock, the working-date question in the program's message
// box, the parameter write into the base's saved values, and the refresh of the open list windows.
#pragma once

#include <windows.h>

#include "app/launcher/state/application_state.h"
#include "app/shell/session_clock_tick.h"

namespace pelmora77 {

inline constexpr wchar_t kApplicationListClass[] = L"Pelmora77ApplicationList";
inline constexpr int kListRefreshCommand = 1303;

// The services over the state's windows and the base's saved values.
SessionClockServices win32_session_clock_services(State& state);

// Asks every live list window of the session to refresh itself (WM_COMMAND 1303, posted).
void refresh_open_list_windows(State& state);

}  // namespace pelmora77

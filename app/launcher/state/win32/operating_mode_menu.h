// The "Режим работы" submenu of the settings menu and its commands 45100..45104 (one radio item
// per operating mode; the architect mode is always greyed). Both the launcher and the shell
// offer every command to run_operating_mode_command first.
#pragma once

#include <windows.h>

#include "app/launcher/state/application_state.h"

namespace pelmora77 {

inline constexpr UINT kFirstOperatingModeCommand = 45100;

void append_operating_mode_menu(HMENU menu);

// False for ids outside 45100..45104. Otherwise stores the mode (a mode that cannot be stored
// changes nothing) and, when the window is the launcher, moves the radio mark; true.
bool run_operating_mode_command(State& state, HWND window, UINT id);

}  // namespace pelmora77

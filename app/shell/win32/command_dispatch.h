// Carrying out a command of the configuration's menus and toolbars that the shell's window
// procedure does not know as its own (app/shell/command_dispatch_plan.h decides what it does).
//
// Promises: false only when the id is not in the command table; every failure ends in a message
// box or a failure recorded for the runtime API, never in an exception.
#pragma once

#include <windows.h>

#include <cstdint>

#include "app/launcher/state/application_state.h"

namespace pelmora77 {

bool dispatch_interface_command(State& state, HWND shell, int32_t id);

}  // namespace pelmora77

// Two window predicates that layout and command-state code share: whether a deferred move of a
// child window still has work to do, and whether a toolbar offers "Записать" or its neighbour
// command 1310 as a button that can be pressed now.
#pragma once

#include <windows.h>

namespace pelmora77 {

// False when the window is gone or is not a child of the parent, or when the move is a plain
// move and size (no flags beyond SWP_NOZORDER and SWP_NOACTIVATE) to the rectangle the window
// already has in the parent; true otherwise.
bool placement_needed(HWND window, HWND parent, UINT flags, const RECT& target);

// True for the commands 1305 and 1310 when the toolbar is visible and enabled and has a button
// for the command that is enabled and not hidden.
bool toolbar_command_available(HWND toolbar, int command);

}  // namespace pelmora77

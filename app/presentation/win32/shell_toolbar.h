// The toolbar of the runtime shell, built from the panels of the user's interface: one button
// per shown panel button that has a picture in "Панели.bmp", separators between groups, the
// button's command id from the session's command table and its caption as the tooltip text.
//
// Promises: the toolbar is created whatever the panels hold and kept in the state; a button
// whose picture, string or command cannot be had is skipped; a command that cannot run in this
// session gives a disabled button.
#pragma once

#include <windows.h>

#include "app/launcher/state/application_state.h"

namespace pelmora77::presentation {

inline constexpr int kShellToolbarId = 24002;

// True when at least one button was added.
bool build_shell_toolbar(State& state, HWND shell);

}  // namespace pelmora77::presentation

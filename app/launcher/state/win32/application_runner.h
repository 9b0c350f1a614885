// The body of the program once the command line was accepted: prepares the process, builds the
// application state, creates the launcher and runs the one message loop. Returns the exit code:
// 2 when the launcher class or window cannot be made, 3 when "--database" names no information
// base, otherwise the code of the final WM_QUIT.
#pragma once

#include "app/launcher/state/launch_options.h"

namespace pelmora77 {

inline constexpr int kNoInformationBaseExitCode = 3;

int run_application(LaunchOptions options);

}  // namespace pelmora77

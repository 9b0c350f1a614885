// The services bundle through which module code running in a window of the shell reaches the
// user interface: the modal text editor, the owner's status line and idle processing on the
// launcher's timer 30653. The bundle is made for one owner window; the callers are the form
// contexts and the session's start-up runtime.
//
// Promises:
//  - Every slot the builder does not set stays empty, so the language answers its
//    "-service-unavailable" code; the message window is left empty so that messages go to the
//    session's message output.
//  - The status-line and idle slots never throw; they answer with their codes.
//  - The idle timer outlives the bundle: only a registration with idle processing off stops it.
#pragma once

#include <windows.h>

#include <functional>

#include "app/launcher/state/application_state.h"
#include "app/shell/win32/idle_processing_timer.h"
#include "runtime/system/runtime_environment.h"

namespace pelmora77 {

// The window of the owner's status line, or null.
using StatusLineHost = std::function<HWND()>;

// Fills the bundle for the owner (null for a headless context) over the state (null when there
// is none).
void make_runtime_language_services(module::RuntimeLanguageServices& services, State* state,
                                    HWND owner, StatusLineHost status_host);

// The procedure that timer 30653 runs (the idle processing of module code); null leaves the
// timer's ticks to the launcher's window procedure.
void set_idle_processing_timer_procedure(TIMERPROC procedure);

}  // namespace pelmora77

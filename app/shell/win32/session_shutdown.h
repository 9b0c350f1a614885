// Closing an information base in two phases: begin_session_shutdown asks every runtime window to
// close and says whether the session may end now; end_session releases what the session holds
// and leaves the state as it was before the base was entered, so that the launcher can enter
// another base in the same process. Context objects of windows destroyed while their own code
// still runs are released later, when the shell handles WM_APP+0x83.
//
// Promises:
//  - begin_session_shutdown sets the closing flag and clears it again when a window refuses.
//  - end_session never fails and tolerates every member being absent or already released; the
//    base's lock file "1zu7.lck" is closed by it.
#pragma once

#include <windows.h>

#include "app/launcher/state/application_state.h"

namespace pelmora77 {

inline constexpr UINT kRunDeferredReleasesMessage = WM_APP + 0x83;

// The declarations of begin_session_shutdown and end_session are the launcher's
// (app/launcher/state/win32/session_hooks.h); they are defined here.

// Queues the release of a context object for the shell, or releases it at once without a shell.
void defer_context_release(State& state, void* object, void (*release)(void*),
                           const std::u16string& label);

}  // namespace pelmora77

// Entering the information base selected in the launcher: the lock file "1zu7.lck", the login,
// remembering the base and user, and the own runtime's staged start-up up to the working window,
// each stage shown on the launcher's status and the loading splash. Every failure names its
// stage, leaves the launcher usable and unlocks what this attempt locked.
#pragma once

#include <string>

#include "app/launcher/state/application_state.h"

namespace pelmora77 {

// The launcher's entry point (a confirmed base, or WM_APP+0x86 for --database): true when the
// base was entered; on failure the lock of this attempt is released and the launcher shown.
bool enter_selected_base(State& state);

// The staged entry itself.
bool enter_information_base(State& state);

// Starts the legacy platform's 1zu7.exe for the base with the mode word; false with the thread's
// last error (ERROR_NOT_SUPPORTED while the legacy platform is not enabled).
bool start_legacy_platform(State& state, const std::u16string& base_folder,
                           const std::u16string& mode);

// Closes the lock file of the open base, if one is held.
void release_base_lock(State& state);

}  // namespace pelmora77

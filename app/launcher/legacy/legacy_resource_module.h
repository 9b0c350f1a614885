// The session's hold on the legacy platform's resource library: at the start-up step that
// connects the runtime services the state's resource module is emptied and, when the legacy
// platform is installed and its folder holds the library as a regular file, loaded again.
#pragma once

#include <string>

#include "app/launcher/state/application_state.h"

namespace pelmora77 {

// "1zrcrus.dll" in the legacy platform's folder; empty when no folder is known.
std::u16string legacy_resource_library_path(const State& state);

// Unloads the state's resource module, then loads the library when the legacy platform is
// enabled and the library is a regular file. The outcome never stops the start-up: after a
// failure the module is simply empty.
void connect_legacy_resource_module(
    State& state, const form::ResourceLoader& loader = form::system_resource_loader());

}  // namespace pelmora77

// The stage "Подключение собственного runtime..." of a configuration-file session, after the
// runtime library was found and checked: binding the library for the selected base (its context
// definitions and session ordinals) and reading its configuration snapshot once. The one call
// site of the runtime library's binding.
#pragma once

#include <string>

#include "app/launcher/state/application_state.h"

namespace pelmora77 {

// False when the library cannot be bound; message then says why.
bool run_runtime_library_binding_stage(State& state, const BaseEntry& entry,
                                       const std::u16string& mode, bool exclusive,
                                       std::u16string* message);

}  // namespace pelmora77

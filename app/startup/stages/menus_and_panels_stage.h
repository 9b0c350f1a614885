// The stage "Формирование меню и панелей...": the menus, panels and interface commands of the
// selected interface. The one call site of the menu builder of the start-up.
#pragma once

#include <string>

#include "app/launcher/state/application_state.h"

namespace pelmora77 {

// False with the builder's message when the interface's menus cannot be built.
bool run_menus_and_panels_stage(State& state, std::u16string* message);

}  // namespace pelmora77

// The stage "Загрузка прав и интерфейса пользователя...": the logged-in user's interface layout
// and rights profile loaded into the state. The one call site of the interface and rights
// loaders.
#pragma once

#include <string>

#include "app/launcher/state/application_state.h"

namespace pelmora77 {

// False with the loader's message when the user's interface or rights cannot be loaded.
bool run_user_interface_layout_stage(State& state, std::u16string* message);

}  // namespace pelmora77

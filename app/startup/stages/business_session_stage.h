// The stage "Инициализация бизнес-сеанса...": the language session's global-module start-up
// (module contexts, the start event). The one call site of the language session's start.
#pragma once

#include <string>

#include "app/launcher/state/application_state.h"

namespace pelmora77 {

// False only when the session has no language session ("Языковой сеанс не создан.").
bool start_business_session(State& state, std::u16string* message);

}  // namespace pelmora77

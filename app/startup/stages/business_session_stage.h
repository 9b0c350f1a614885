// The stage "Инициализация бизнес-сеанса...": the language session's global-module start-up in
// the session's start-up runtime. The one call site of the language session's start: the staged
// entry calls it when the session starts at entry, the shell's business-session message when the
// start was deferred to the shell.
#pragma once

#include <string>

#include "app/launcher/state/application_state.h"

namespace pelmora77 {

// Creates the language session, prepares the start-up runtime and starts the global module in
// it; on success the state holds the started language session and its start-up runtime. False
// with the error text (UTF-16) when the runtime cannot be prepared or the global module's start
// failed.
bool start_business_session(State& state, std::u16string* message);

}  // namespace pelmora77

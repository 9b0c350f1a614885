// The start-up runtime of the business session ("Инициализация сеанса"): a headless card whose
// module runtime starts the configuration's global module for the session, and the start of the
// business session itself, which installs the language session into the application state.
//
// Promises: the start runs on the UI thread, once per session; a failure leaves the state without
// a started language session and answers the error text; the prepared global-module programs of
// the session are reused, never prepared a second time in source-tree mode.
#pragma once

#include <memory>
#include <string>

#include "app/launcher/state/application_state.h"
#include "core/value/runtime/runtime_value.h"

namespace pelmora77 {

namespace forms {
class ApplicationCardContext;
}

// Fills the start-up runtime's description and sources and constructs it (which prepares and
// starts the global module). False with the error text (when asked for) when the data session or
// the model is not ready, or the global module could not be prepared.
bool prepare_session_startup_runtime(State& state, forms::ApplicationCardContext& runtime,
                                     const module::RuntimeValue& argument, std::string* error);

}  // namespace pelmora77

// The business session's data side for forms: an object runtime over the session's data provider
// and the form gateway over it with the session user's rights, kept in the application state so
// that cards, list windows and the shell's commands share them.
//
// Promises: rights fail closed (a logged-in user whose rights could not be read gets none);
// without a data session nothing is made and false is answered; UI thread only.
#pragma once

#include "app/launcher/state/application_state.h"
#include "data/form_gateway/form_gateway.h"

namespace pelmora77 {

// The session user's rights for every catalog, document and chart of accounts of the model,
// keyed by identifier and by name; objects outside the model get what the session gives an
// unknown object.
application::ObjectRightsTable session_object_rights_table(const State& state);

// Makes the state's object runtime and form gateway over its data session and provider (once per
// session); false when either is missing.
bool install_session_form_gateway(State& state);

}  // namespace pelmora77

// What the shell window uses of the shell services that come with their own work: the message
// panel (a hidden child holding the message edit 24005) and the delivery of a message text into
// it. The least that keeps the shell whole lives here; that work replaces the bodies and keeps
// the signatures.
#pragma once

#include <windows.h>

#include <string>

#include "app/launcher/state/application_state.h"

namespace pelmora77 {

// Registers the class "Pelmora77MessagePanel" (a class that exists already is as good).
void register_message_panel_class();

// Shows a message text in the session's message panel.
void deliver_external_message(State& state, const std::u16string& text);

}  // namespace pelmora77

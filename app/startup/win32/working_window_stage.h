// The last stage of an entry, "Открытие рабочего окна...": the runtime shell is created and holds
// the session from then on; a deferred business session is started by the shell (WM_APP+0x88).
// When the shell cannot be created, the session is closed again (runtime, start-up futures,
// lock) so that the launcher shows its list and the next entry is not refused.
#pragma once

#include <string>

#include "app/launcher/state/application_state.h"

namespace pelmora77 {

// True when the working window stage ran to its end.
bool open_working_window(State& state, const std::u16string& summary);

// With "PELMORA77_TEST_ENTRY_REPORT" naming a file, writes what the session holds at the working
// window (stages shown, model, rights, interface, global module, data provider) for the program's
// end-to-end tests; nothing otherwise.
void write_entry_test_report(State& state, const std::u16string& summary);

}  // namespace pelmora77

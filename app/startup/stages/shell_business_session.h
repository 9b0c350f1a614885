// The business session's start when the shell asks for it (WM_APP+0x88): the language session
// with its global module, then the checks that follow a successful start (the working date, the
// deferred form openings, the report of unavailable operations). The one call site the shell
// uses; the card module runtime fills it.
#pragma once

#include <string>

#include "app/launcher/state/application_state.h"

namespace pelmora77 {

enum class ShellSessionStart {
  started,  // the global module ran; the checks after the start ran too
  failed,   // the error text says why; the shell reports it and closes
  not_yet,  // this build cannot start a language session yet; the shell stays usable
};

ShellSessionStart start_shell_business_session(State& state, std::u16string* error);

}  // namespace pelmora77

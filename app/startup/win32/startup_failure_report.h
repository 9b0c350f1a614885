// The reporter of a failed start-up stage: it closes the loading splash, records the failure's
// code, message and number in the state (the runtime API reads them there) and, unless the
// runtime API drives the session, shows the message under the stage's caption with an error
// icon.
#pragma once

#include <string>

#include "app/startup/entry_texts.h"

namespace pelmora77 {

void report_startup_failure(State& state, const StartupFailureRow& row,
                            const std::u16string& message);

}  // namespace pelmora77

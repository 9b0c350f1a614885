// Starting the session's native worker while a base is entered in the own runtime: only when the
// legacy platform is installed (its folder found and not switched off) is a worker started with
// the accepted password; the password held by the state is wiped in every case.
#pragma once

#include "app/launcher/state/application_state.h"
#include "app/startup/native_worker/win32/native_worker_client.h"

namespace pelmora77 {

// The worker's start record for the session (the password left empty).
native_worker::NativeWorkerOptions native_worker_options(const State& state);

// Starts and keeps the worker (handed to an existing provider); a worker that does not start is
// closed and dropped without a message. The state's password is wiped on every path.
void start_native_worker_client(State& state);

}  // namespace pelmora77

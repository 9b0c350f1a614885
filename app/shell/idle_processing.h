// Idle processing of module code: on each tick of the launcher's timer 30653 the procedure that
// module code registered ("ОбработкаОжидания") runs by name in the first open card or list form
// of the session; a call that fails ends the registration and the timer for good. The ports
// carry the form lookup and the timer, so that the rules are tested without windows.
//
// Promises: no tick runs while the application state is missing or closing, while the global
// module is starting, or while an earlier tick's call still runs (a nested message loop of the
// procedure); the session's mutex is held only to read or change the registration, never during
// the call; a failure ends only the registration that made the call, never one that replaced it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace pelmora77 {

namespace module {
struct RuntimeSessionState;
}

// Runs the procedure by name, with no arguments, in a form's module runtime; answers the call's
// result code ("ok" on success).
using IdleProcedureRunner = std::function<std::string(const std::string& procedure)>;

struct IdleProcessingPorts {
  // The application state exists and is not closing.
  bool state_ready = false;
  // The runner of the first open card or list form of the session; empty when none qualifies.
  std::function<IdleProcedureRunner()> find_form;
  // Kills the timer that this tick came from.
  std::function<void()> kill_timer;
};

enum class IdleTickOutcome {
  skipped,          // no state, closing, global module starting, or a call already running
  no_registration,  // the timer was killed
  no_form,          // nothing to run in; the timer keeps running
  called,           // the call succeeded
  failed,           // the call failed; the registration and the timer ended (unless replaced)
};

IdleTickOutcome run_idle_processing_tick(module::RuntimeSessionState* session,
                                         const IdleProcessingPorts& ports);

}  // namespace pelmora77

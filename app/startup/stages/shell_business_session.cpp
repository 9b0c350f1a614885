// The business session's start on the shell's request: the language session with its global
// module in the start-up runtime, then the checks that follow a successful start.
#include "app/startup/stages/shell_business_session.h"

#include "app/startup/stages/business_session_stage.h"

namespace pelmora77 {

namespace {

// What follows a successful start: the working-date check, the form openings deferred while the
// session started and the report of operations that are not available yet. Each belongs to the
// shell's services (the working-date dialog, the deferred form queue, the operation notices),
// which do not exist yet; until then a started session goes straight to work.
void run_after_start_checks(State&) {}

}  // namespace

ShellSessionStart start_shell_business_session(State& state, std::u16string* error) {
  error->clear();
  if (!start_business_session(state, error)) return ShellSessionStart::failed;
  run_after_start_checks(state);
  return ShellSessionStart::started;
}

}  // namespace pelmora77

// The business session's start on the shell's request: the language session with its global
// module in the start-up runtime, then the checks that follow a successful start.
#include "app/startup/stages/shell_business_session.h"

#include "app/startup/stages/business_session_stage.h"

namespace pelmora77 {

namespace {

// What follows a successful start: the working-date check and the form openings deferred while
// the session started. Both belong to the shell's services (the working-date dialog, the deferred
// form queue), which do not exist yet; until then a started session goes straight to work. The
// operations that are not available yet are reported by the shell once the start returns.
void run_after_start_checks(State&) {}

}  // namespace

ShellSessionStart start_shell_business_session(State& state, std::u16string* error) {
  error->clear();
  if (!start_business_session(state, error)) return ShellSessionStart::failed;
  run_after_start_checks(state);
  return ShellSessionStart::started;
}

}  // namespace pelmora77

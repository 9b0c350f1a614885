// The idle processing tick.
#include "app/shell/idle_processing.h"

#include <mutex>
#include <optional>

#include "runtime/system/runtime_session_state.h"

namespace pelmora77 {
namespace {

// One process, one UI thread: a tick that arrives while the procedure runs does nothing.
bool idle_call_running = false;

class IdleCallScope {
 public:
  IdleCallScope() { idle_call_running = true; }
  ~IdleCallScope() { idle_call_running = false; }
  IdleCallScope(const IdleCallScope&) = delete;
  IdleCallScope& operator=(const IdleCallScope&) = delete;
};

}  // namespace

IdleTickOutcome run_idle_processing_tick(module::RuntimeSessionState* session,
                                         const IdleProcessingPorts& ports) {
  if (!ports.state_ready || idle_call_running || session == nullptr)
    return IdleTickOutcome::skipped;
  std::optional<module::RuntimeSessionState::IdleCallbackRegistration> registration;
  {
    std::lock_guard<std::recursive_mutex> lock(session->mutex);
    if (session->starting) return IdleTickOutcome::skipped;
    registration = session->idle_registration;
  }
  if (!registration) {
    if (ports.kill_timer) ports.kill_timer();
    return IdleTickOutcome::no_registration;
  }
  const IdleProcedureRunner runner = ports.find_form ? ports.find_form() : IdleProcedureRunner();
  if (!runner) return IdleTickOutcome::no_form;
  std::string code;
  {
    IdleCallScope running;
    code = runner(registration->procedure);
  }
  if (code == "ok") return IdleTickOutcome::called;
  std::lock_guard<std::recursive_mutex> lock(session->mutex);
  if (session->idle_registration &&
      session->idle_registration->sequence == registration->sequence) {
    if (ports.kill_timer) ports.kill_timer();
    session->idle_registration.reset();
    ++session->idle_failure_count;
  }
  return IdleTickOutcome::failed;
}

}  // namespace pelmora77

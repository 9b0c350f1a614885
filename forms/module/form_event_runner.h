// The card-side runner of form module events: it packs a procedure call into a form event
// request, runs it through the form event executor with the card's own execute and refresh
// callbacks, and folds the outcome back into the card: its last result and code, its
// cancellation flags, its last module error and its status line.
//
// Promises: the runner never raises; a handler error reaches the user only through the status
// line and the last module error record. Nested runs are allowed; the card's deferred shell
// notification waits for the outermost run. UI thread only.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/value/runtime/runtime_call.h"
#include "runtime/module/form_event_executor.h"

namespace pelmora77::forms {

class ApplicationCardContext;

// Runs one event procedure of the card's module; answers whether the run completed.
bool run_form_module_event(ApplicationCardContext& card, int32_t event_kind,
                           std::string_view procedure, std::vector<module::RuntimeValue> arguments,
                           application::FormEventDispatchResult* result = nullptr,
                           std::vector<module::RuntimeValue>* arguments_after = nullptr);

// Completed, not failed, not cancelled, and the card still alive.
bool form_event_succeeded(const application::FormEventDispatchResult& result);
// Cancelled by the handler through the return status.
bool is_form_event_action_cancelled(const application::FormEventDispatchResult& result);

// Shell services the runner tells about its runs (busy counter, deferred work); may be absent.
struct FormEventShellHooks {
  virtual ~FormEventShellHooks() = default;
  virtual void enter_busy() = 0;
  // Called when the busy counter drops to 0 again.
  virtual void leave_busy() = 0;
  virtual void notify_card(ApplicationCardContext& card) = 0;
};
// The hooks of the running shell; null when none is installed.
FormEventShellHooks*& form_event_shell_hooks();

}  // namespace pelmora77::forms

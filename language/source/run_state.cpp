// The thread's interpreter run state.
#include "language/source/run_state.h"

namespace pelmora77::module {

InterpreterRunState& interpreter_run_state() {
  thread_local InterpreterRunState state;
  return state;
}

bool enter_execution_scope() { return ++interpreter_run_state().nesting == 1; }

void leave_execution_scope() {
  InterpreterRunState& state = interpreter_run_state();
  if (state.nesting == 0) return;
  if (--state.nesting == 0) {
    state.active_entries.clear();
    state.run_object.reset();
  }
}

void push_active_entry(ActiveEntry entry) {
  interpreter_run_state().active_entries.push_back(entry);
}

void pop_active_entry(ActiveEntry entry) {
  std::vector<ActiveEntry>& entries = interpreter_run_state().active_entries;
  if (!entries.empty() && entries.back() == entry) entries.pop_back();
}

}  // namespace pelmora77::module

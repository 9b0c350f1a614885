// The calling thread's interpreter run state: how deeply interpreter runs are nested, the stack
// of active entries (which procedure of which module is running) and the current run object, a
// per-run cache that lives as long as the outermost run.
//
// Promises: leaving the outermost level empties the stack and releases the run object; an entry
// is removed only by its own scope, and only while it is still on top. Nothing here locks: the
// state is per thread.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace pelmora77::module {

// (module, header statement index) of a running procedure.
using ActiveEntry = std::pair<const void*, uint32_t>;

struct InterpreterRunState {
  uint32_t nesting = 0;
  std::vector<ActiveEntry> active_entries;
  std::shared_ptr<void> run_object;
  // Set by a profiling host: each procedure's body span then carries the procedure's name
  // ("procedure.body:" + name) instead of the shared "procedure.body".
  bool per_procedure_spans = false;
};

InterpreterRunState& interpreter_run_state();

// Enters one nesting level; true when this is the outermost run.
bool enter_execution_scope();
// Leaves one nesting level; at the outermost level empties the stack and releases the run
// object.
void leave_execution_scope();
void push_active_entry(ActiveEntry entry);
// Removes the top of the stack when it equals `entry`.
void pop_active_entry(ActiveEntry entry);

// Pushes an entry for its lifetime.
class ActiveEntryScope {
 public:
  explicit ActiveEntryScope(ActiveEntry entry) : entry_(entry) { push_active_entry(entry); }
  ~ActiveEntryScope() { pop_active_entry(entry_); }
  ActiveEntryScope(const ActiveEntryScope&) = delete;
  ActiveEntryScope& operator=(const ActiveEntryScope&) = delete;

 private:
  ActiveEntry entry_;
};

}  // namespace pelmora77::module

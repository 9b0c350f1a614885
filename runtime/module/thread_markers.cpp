// Per-thread markers of the module runtime.
#include "runtime/module/thread_markers.h"

#include "data/dbf/writes/view_only_flag.h"

namespace pelmora77::module {

RuntimeSessionState*& exported_method_session() {
  thread_local RuntimeSessionState* session = nullptr;
  return session;
}

RuntimeSessionState*& starting_global_session() {
  thread_local RuntimeSessionState* session = nullptr;
  return session;
}

bool& global_module_starting() {
  thread_local bool starting = false;
  return starting;
}

PredefinedProcedureContext*& current_procedure_context() {
  thread_local PredefinedProcedureContext* context = nullptr;
  return context;
}

// The data provider's write paths read the same flag, so a view-only card refuses writes there
// too.
bool& view_mode_active() { return data::view_only_flag(); }

int32_t& module_executor_mode() {
  thread_local int32_t mode = executor_mode::automatic;
  return mode;
}

int32_t executor_mode_from_text(std::string_view text) {
  if (text == "automatic") return executor_mode::automatic;
  if (text == "source") return executor_mode::source;
  if (text == "compact") return executor_mode::compact;
  if (text == "linked") return executor_mode::linked;
  if (text == "bound_native" || text == "bound-native") return executor_mode::bound_native;
  return executor_mode::prepared_batch;
}

}  // namespace pelmora77::module

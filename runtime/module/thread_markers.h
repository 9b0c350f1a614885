// Per-thread markers of the module runtime: which session's global module the thread runs, which
// session's global module start runs on it, the predefined procedure whose forwarded call the
// thread is in, the view-mode flag that refuses legacy writes, and the module executor mode.
//
// Promises: each marker belongs to the calling thread only; the scope objects restore the saved
// value on every exit, exceptions included, so nested runs see the outer value again on return.
#pragma once

#include <cstdint>
#include <string_view>

namespace pelmora77::module {

struct RuntimeSessionState;
class PredefinedProcedureContext;

RuntimeSessionState*& exported_method_session();
RuntimeSessionState*& starting_global_session();
bool& global_module_starting();
PredefinedProcedureContext*& current_procedure_context();
bool& view_mode_active();

// The module executor mode: which engine runs module code on this thread.
namespace executor_mode {
inline constexpr int32_t automatic = 0;
inline constexpr int32_t source = 1;
inline constexpr int32_t compact = 2;
inline constexpr int32_t linked = 3;
inline constexpr int32_t bound_native = 4;
inline constexpr int32_t prepared_batch = 5;
}  // namespace executor_mode
int32_t& module_executor_mode();
// The mode a posting executor setting names; any unknown text is the prepared batch mode.
int32_t executor_mode_from_text(std::string_view text);

// Saves a marker, sets it, and restores the saved value when it ends.
template <class T>
class ThreadMarkerScope {
 public:
  ThreadMarkerScope(T& marker, T value) : marker_(marker), saved_(marker) { marker_ = value; }
  ~ThreadMarkerScope() { marker_ = saved_; }
  ThreadMarkerScope(const ThreadMarkerScope&) = delete;
  ThreadMarkerScope& operator=(const ThreadMarkerScope&) = delete;

 private:
  T& marker_;
  T saved_;
};

// While it exists, the thread runs the global module of `session` for another module: the
// dispatcher answers global variables from that session and `can_assign` consults its
// assignable names.
class GlobalModuleExecutionGuard {
 public:
  explicit GlobalModuleExecutionGuard(RuntimeSessionState* session)
      : scope_(exported_method_session(), session) {}

 private:
  ThreadMarkerScope<RuntimeSessionState*> scope_;
};

}  // namespace pelmora77::module

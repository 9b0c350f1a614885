// One block per thread, created on first use.
#include "core/profiling/runtime_thread_state.h"

namespace pelmora77::profiling {

ThreadRuntimeState& thread_runtime_state() {
  thread_local ThreadRuntimeState state;
  return state;
}

void reset_thread_runtime_state() { thread_runtime_state() = ThreadRuntimeState{}; }

}  // namespace pelmora77::profiling

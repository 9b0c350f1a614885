// Phase announcements and heartbeats.
#include "core/profiling/phase_scope.h"

#include "core/profiling/runtime_thread_state.h"

namespace pelmora77::profiling {
namespace {

void send_heartbeat(const ThreadRuntimeState& state) {
  if (state.progress_observer != nullptr) state.progress_observer->heartbeat();
}

}  // namespace

PhaseScope::PhaseScope(const char* phase_name) {
  const ThreadRuntimeState& state = thread_runtime_state();
  observer_ = state.phase_observer;
  send_heartbeat(state);
  if (observer_ != nullptr) token_ = observer_->begin_phase(phase_name);
}

PhaseScope::~PhaseScope() {
  if (observer_ != nullptr) observer_->end_phase(token_);
  send_heartbeat(thread_runtime_state());
}

uint64_t PhaseScope::switch_phase(const char* phase_name) {
  if (observer_ == nullptr) return token_;
  observer_->end_phase(token_);
  token_ = observer_->begin_phase(phase_name);
  return token_;
}

}  // namespace pelmora77::profiling

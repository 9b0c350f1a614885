// Opening and closing of timing spans.
#include "core/profiling/phase_span.h"

#include <stdexcept>

#include "core/profiling/runtime_thread_state.h"
#include "core/profiling/thread_cpu_time.h"

namespace pelmora77::profiling {

PhaseSpan::PhaseSpan(std::string_view name, bool measure_cpu) {
  ThreadRuntimeState& state = thread_runtime_state();
  if (state.phase_profile == nullptr) return;
  profile_ = state.phase_profile;
  name_ = name;
  parent_ = state.innermost_span;
  measure_cpu_ = measure_cpu;
  if (profile_->totals.find(name) == profile_->totals.end()) {
    profile_->totals.emplace(std::string(name), PhaseTotals{});
    profile_->first_use_order.emplace_back(name);
  }
  start_ = std::chrono::steady_clock::now();
  state.innermost_span = this;
  if (measure_cpu_) cpu_start_ms_ = thread_cpu_time_ms_precise();
}

PhaseSpan::~PhaseSpan() {
  // A span left open by an early exit or an exception must still leave the thread's chain, or
  // the next span would hand its time to a destroyed parent.
  try {
    finish();
  } catch (const std::out_of_range&) {
  }
}

void PhaseSpan::finish() {
  if (profile_ == nullptr) return;
  const auto elapsed_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::steady_clock::now() - start_);
  const double elapsed_ms = static_cast<double>(elapsed_ns.count()) / 1'000'000.0;

  ThreadRuntimeState& state = thread_runtime_state();
  PhaseProfile* const profile = profile_;
  // Leave the chain first, so that a collector that lost the name does not strand this span.
  state.innermost_span = parent_;
  profile_ = nullptr;
  if (parent_ != nullptr) {
    parent_->children_ms_ += elapsed_ms;
  } else {
    state.unattributed_ms += elapsed_ms;
  }

  const auto found = profile->totals.find(name_);
  if (found == profile->totals.end()) {
    throw std::out_of_range("phase span totals missing: " + std::string(name_));
  }
  PhaseTotals& totals = found->second;
  totals.calls += 1;
  totals.inclusive_ms += elapsed_ms;
  totals.self_ms += elapsed_ms - children_ms_;
  if (measure_cpu_) totals.cpu_ms += thread_cpu_time_ms_precise() - cpu_start_ms_;
  if (elapsed_ms > totals.max_ms) totals.max_ms = elapsed_ms;
}

}  // namespace pelmora77::profiling

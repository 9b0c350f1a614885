#include "storage/phase_span.h"

#include <chrono>
#include <utility>

namespace pelmora77::profiling {

namespace {

thread_local IPhaseCollector* thread_collector = nullptr;

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

IPhaseCollector* set_thread_phase_collector(IPhaseCollector* collector) {
  return std::exchange(thread_collector, collector);
}

// Totals are kept per name; the parent only says where the span nests.
PhaseSpan::PhaseSpan(std::string name, const PhaseSpan* /*parent*/) : collector_(thread_collector) {
  if (collector_ == nullptr) return;
  name_ = std::move(name);
  start_ns_ = now_ns();
}

PhaseSpan::~PhaseSpan() { finish(); }

void PhaseSpan::finish() {
  IPhaseCollector* collector = std::exchange(collector_, nullptr);
  if (collector == nullptr) return;
  const int64_t elapsed = now_ns() - start_ns_;
  collector->add_phase(name_, static_cast<uint64_t>(elapsed / 1000), 0);
}

}  // namespace pelmora77::profiling

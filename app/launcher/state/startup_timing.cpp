// Start-up stage timing scopes.
#include "app/launcher/state/startup_timing.h"

#include <atomic>

#include "app/launcher/state/application_state.h"
#include "platform/thread_cpu_time.h"

namespace pelmora77 {
namespace {

std::atomic<StartupTimingSink> sink{nullptr};
thread_local IRuntimePhaseObserver* phase_observer = nullptr;

}  // namespace

uint64_t startup_tick_milliseconds() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

namespace {

uint64_t thread_cpu_milliseconds() { return platform::thread_cpu_time_100ns() / 10000; }

}  // namespace

void set_startup_timing_sink(StartupTimingSink new_sink) { sink = new_sink; }

void set_thread_phase_observer(IRuntimePhaseObserver* observer) { phase_observer = observer; }

StartupTimingScope::StartupTimingScope(const State* owner, std::string_view label)
    : owner_(owner), label_(label), start_tick_(startup_tick_milliseconds()) {
  timing_on_ = owner != nullptr && startup_timing_enabled(*owner);
  thread_cpu_start_ = timing_on_ ? thread_cpu_milliseconds() : 0;
  high_resolution_start_ = std::chrono::steady_clock::now();
  observer_ = phase_observer;
  if (observer_ != nullptr) phase_index_ = observer_->begin_phase(label_);
}

StartupTimingScope::~StartupTimingScope() {
  if (observer_ != nullptr) observer_->end_phase(phase_index_);
  const StartupTimingSink target = sink.load();
  if (!timing_on_ || target == nullptr) return;
  StartupTimingSpan span;
  span.label = label_;
  span.elapsed_milliseconds = startup_tick_milliseconds() - start_tick_;
  span.thread_cpu_milliseconds = thread_cpu_milliseconds() - thread_cpu_start_;
  span.elapsed_high_resolution_milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                high_resolution_start_)
          .count();
  target(span);
}

}  // namespace pelmora77

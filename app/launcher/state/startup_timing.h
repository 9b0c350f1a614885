// Timing of start-up stages. A scope is opened per stage; it measures only when timing is on
// (an owner state, fast runtime off and "PELMORA77_STARTUP_TIMING" exactly "1") and hands its
// span to the trace sink when it ends. The trace writer installs the sink; without one the
// spans are dropped.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelmora77 {

class State;

// Milliseconds of the monotonic clock: the stamps of start-up stages and the waits between them.
uint64_t startup_tick_milliseconds();

struct StartupTimingSpan {
  std::string_view label;
  uint64_t elapsed_milliseconds = 0;
  uint64_t thread_cpu_milliseconds = 0;
  double elapsed_high_resolution_milliseconds = 0;
};

using StartupTimingSink = void (*)(const StartupTimingSpan& span);
void set_startup_timing_sink(StartupTimingSink sink);

// The phase observer of the current thread (the runtime profiler); a scope begins a phase on it
// under its label and ends that phase with the scope.
class IRuntimePhaseObserver {
 public:
  virtual ~IRuntimePhaseObserver() = default;
  virtual size_t begin_phase(std::string_view label) = 0;
  virtual void end_phase(size_t index) = 0;
};
void set_thread_phase_observer(IRuntimePhaseObserver* observer);

class StartupTimingScope {
 public:
  StartupTimingScope(const State* owner, std::string_view label);
  ~StartupTimingScope();
  StartupTimingScope(const StartupTimingScope&) = delete;
  StartupTimingScope& operator=(const StartupTimingScope&) = delete;

  bool timing_on() const { return timing_on_; }

 private:
  const State* owner_;
  std::string label_;
  bool timing_on_ = false;
  uint64_t start_tick_ = 0;
  uint64_t thread_cpu_start_ = 0;  // milliseconds; 0 when timing is off
  std::chrono::steady_clock::time_point high_resolution_start_;
  IRuntimePhaseObserver* observer_ = nullptr;
  size_t phase_index_ = 0;
};

}  // namespace pelmora77

// Run-time phases: a PhaseScope announces named phases ("card.acquire-lock",
// "context.services", ...) to the thread's phase observer and keeps the thread's progress
// observer alive with heartbeats. Without observers on the thread a scope costs one thread-local
// read and calls nothing.
#pragma once

#include <cstdint>

namespace pelmora77::profiling {

// Told when phases begin and end; the token it returns for a phase comes back with its end.
class RuntimePhaseObserver {
 public:
  virtual ~RuntimePhaseObserver() = default;
  virtual uint64_t begin_phase(const char* phase_name) = 0;
  virtual void end_phase(uint64_t token) = 0;
};

// The observer of a long operation: told its stages and given heartbeats while work goes on (the
// runtime API host polls its pipe from them). Both calls must be cheap.
class OperationProgressObserver {
 public:
  virtual ~OperationProgressObserver() = default;
  virtual void begin_operation(const char* operation_name) = 0;
  virtual void heartbeat() = 0;

  // The names under which data-access code reports stages and heartbeats.
  void on_stage(const char* stage_name) { begin_operation(stage_name); }
  void on_heartbeat() { heartbeat(); }
};

class PhaseScope {
 public:
  explicit PhaseScope(const char* phase_name);
  ~PhaseScope();
  PhaseScope(const PhaseScope&) = delete;
  PhaseScope& operator=(const PhaseScope&) = delete;

  // Ends the current phase and begins the named one; returns its token (0 without an observer).
  uint64_t switch_phase(const char* phase_name);

 private:
  RuntimePhaseObserver* observer_ = nullptr;
  uint64_t token_ = 0;
};

}  // namespace pelmora77::profiling

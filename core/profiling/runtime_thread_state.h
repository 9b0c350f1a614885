// The per-thread block through which long operations reach whoever listens to them: the phase
// and progress observers, the profile collector and the chain of open timing spans. Nothing here
// is shared between threads; the layers that install an observer or a collector on a thread
// restore the previous one when they are done and read the collected figures on that thread.
#pragma once

namespace pelmora77::profiling {

class RuntimePhaseObserver;
class OperationProgressObserver;
struct PhaseProfile;
class PhaseSpan;

struct ThreadRuntimeState {
  RuntimePhaseObserver* phase_observer = nullptr;
  OperationProgressObserver* progress_observer = nullptr;
  PhaseProfile* phase_profile = nullptr;
  PhaseSpan* innermost_span = nullptr;
  // Time of outermost spans (those without a parent) on this thread, in milliseconds.
  double unattributed_ms = 0.0;
};

// The calling thread's block.
ThreadRuntimeState& thread_runtime_state();

// Puts the calling thread's block back to its start: no observers, no collector, no open span.
void reset_thread_runtime_state();

}  // namespace pelmora77::profiling

// Named timing spans of the calling thread's profile collector. Without a collector on the
// thread, opening and finishing a span do nothing, which is all the storage layer needs until
// the profiling service of the values subsystem takes this over.
#pragma once

#include <cstdint>
#include <string>

namespace pelmora77::profiling {

// Receives the totals of finished spans (wall time in microseconds).
class IPhaseCollector {
 public:
  virtual ~IPhaseCollector() = default;
  virtual void add_phase(const std::string& name, uint64_t wall_us, uint64_t cpu_us) = 0;
};

// The collector of the calling thread (none by default); returns the previous one.
IPhaseCollector* set_thread_phase_collector(IPhaseCollector* collector);

class PhaseSpan {
 public:
  explicit PhaseSpan(std::string name, const PhaseSpan* parent = nullptr);
  ~PhaseSpan();
  PhaseSpan(const PhaseSpan&) = delete;
  PhaseSpan& operator=(const PhaseSpan&) = delete;

  // Adds the span's time to the collector once; later calls and the destructor do nothing.
  void finish();

 private:
  std::string name_;
  IPhaseCollector* collector_ = nullptr;
  int64_t start_ns_ = 0;
};

}  // namespace pelmora77::profiling

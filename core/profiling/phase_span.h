// Timing spans: a PhaseSpan measures a named piece of work on the current thread and adds it to
// the per-name totals of the thread's profile collector; the time of nested spans is taken out
// of their parent's self time. Without a collector on the thread a span costs one thread-local
// read and records nothing.
//
// Spans live on the stack and close in reverse order of opening (finish, or the destructor on
// any other exit). The span's name must stay alive until the span is closed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora77::profiling {

struct PhaseTotals {
  int32_t calls = 0;
  double inclusive_ms = 0.0;
  double self_ms = 0.0;
  double max_ms = 0.0;
  double cpu_ms = 0.0;
};

// A thread's collector, installed by the layer that writes the figures out.
struct PhaseProfile {
  std::map<std::string, PhaseTotals, std::less<>> totals;
  std::vector<std::string> first_use_order;  // names in the order they were first opened
};

class PhaseSpan {
 public:
  explicit PhaseSpan(std::string_view name, bool measure_cpu = false);
  ~PhaseSpan();
  PhaseSpan(const PhaseSpan&) = delete;
  PhaseSpan& operator=(const PhaseSpan&) = delete;

  // Adds the span to its totals and hands its time to the parent (or to the thread's
  // unattributed time). Does nothing for an inactive or already closed span. Throws
  // std::out_of_range when the name's totals were removed from the collector meanwhile.
  void finish();

  bool is_open() const { return profile_ != nullptr; }

 private:
  PhaseProfile* profile_ = nullptr;
  PhaseSpan* parent_ = nullptr;
  std::string_view name_;
  std::chrono::steady_clock::time_point start_{};
  double children_ms_ = 0.0;
  double cpu_start_ms_ = 0.0;
  bool measure_cpu_ = false;
};

}  // namespace pelmora77::profiling

// Thread CPU time in milliseconds, from the system's 100-nanosecond units.
#include "core/profiling/thread_cpu_time.h"

#include "platform/thread_cpu_time.h"

namespace pelmora77::profiling {

double thread_cpu_time_ms_precise() {
  return static_cast<double>(platform::thread_cpu_time_100ns()) / 10'000.0;
}

uint64_t thread_cpu_time_ms() { return platform::thread_cpu_time_100ns() / 10'000u; }

}  // namespace pelmora77::profiling

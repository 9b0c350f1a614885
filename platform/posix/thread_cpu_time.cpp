// Native: the thread's CPU-time clock, which counts kernel and user time together.
#include "platform/thread_cpu_time.h"

#include <time.h>

namespace pelmora77::platform {

uint64_t thread_cpu_time_100ns() {
  timespec now{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return 0;
  return static_cast<uint64_t>(now.tv_sec) * 10'000'000u +
         static_cast<uint64_t>(now.tv_nsec) / 100u;
}

}  // namespace pelmora77::platform

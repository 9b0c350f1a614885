// Processor time spent by the calling thread, for timing spans that report where work went.
#pragma once

#include <cstdint>

namespace pelmora77::platform {

// Kernel plus user time of the calling thread in 100-nanosecond units; 0 when the system cannot
// tell.
uint64_t thread_cpu_time_100ns();

}  // namespace pelmora77::platform

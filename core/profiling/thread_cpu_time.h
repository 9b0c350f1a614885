// Processor time of the calling thread (kernel plus user) in milliseconds; 0 when the system
// cannot tell.
#pragma once

#include <cstdint>

namespace pelmora77::profiling {

double thread_cpu_time_ms_precise();
uint64_t thread_cpu_time_ms();

}  // namespace pelmora77::profiling

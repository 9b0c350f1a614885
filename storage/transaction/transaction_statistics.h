// Counting storage work into the calling thread's provider action records (when it has them):
// opens, seeks, bytes, flushes, and the nested hold times of coordination and data locks.
#pragma once

#include <cstdint>

#include "core/telemetry/provider_telemetry_counters.h"

namespace pelmora77::database::statistics {

int64_t steady_now_ns();

// The thread's counters, or null outside a provider action.
data::ProviderTelemetryCounters* counters();

void count_open();
void count_seeks(uint64_t count);
void count_read(uint64_t bytes);
void count_write(uint64_t bytes, bool journal);
void count_flush(int64_t started_ns);

// Nested holds: the time from the first begin to the last end is added to the matching counter.
void begin_coordination_hold();
void end_coordination_hold();
void begin_data_hold();
void end_data_hold();

}  // namespace pelmora77::database::statistics

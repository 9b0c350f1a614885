// The per-thread counters of one data-provider action. The data provider installs a block on
// its thread for the duration of an action and writes it out as the action's telemetry; the
// storage readers only add to it, and only while one is installed: without a block nothing is
// counted and nothing fails.
//
// Interim home: the data provider owns this block and will move it beside its own telemetry
// writer; storage keeps only this minimal form so that its readers can count today.
#pragma once

#include <cstdint>

namespace pelmora77::data {

struct ProviderTelemetryCounters {
  uint64_t opens = 0;         // files opened for reading
  uint64_t seeks = 0;         // stream positionings
  uint64_t read_bytes = 0;    // bytes requested by positioned reads
  uint64_t decoded_rows = 0;  // records decoded
  uint64_t cdx_pages = 0;     // CDX node pages requested, cached or not
  uint64_t read_ns = 0;       // read time, added by the outermost read-time scope
  uint64_t prepare_ns = 0;    // preparation time of the CDX page patcher
};

// The block installed on the calling thread, or null.
ProviderTelemetryCounters* installed_provider_telemetry();

// Installs a block (or null) on the calling thread and returns the one it replaces.
ProviderTelemetryCounters* install_provider_telemetry(ProviderTelemetryCounters* counters);

// Nesting count of the open read-time scopes on the calling thread.
uint32_t& provider_read_scope_depth();

// Adds to one counter of the installed block; does nothing without one.
inline void count_provider(uint64_t ProviderTelemetryCounters::*counter, uint64_t amount = 1) {
  if (ProviderTelemetryCounters* counters = installed_provider_telemetry()) {
    counters->*counter += amount;
  }
}

// Installs a block for the lifetime of the scope and restores the previous one after it.
class ProviderTelemetryScope {
 public:
  explicit ProviderTelemetryScope(ProviderTelemetryCounters& counters)
      : previous_(install_provider_telemetry(&counters)) {}
  ~ProviderTelemetryScope() { install_provider_telemetry(previous_); }
  ProviderTelemetryScope(const ProviderTelemetryScope&) = delete;
  ProviderTelemetryScope& operator=(const ProviderTelemetryScope&) = delete;

 private:
  ProviderTelemetryCounters* previous_;
};

}  // namespace pelmora77::data

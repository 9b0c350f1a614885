// Thread-local slots of the provider's per-action counters.
#include "storage/telemetry/provider_telemetry_counters.h"

namespace pelmora77::data {

namespace {
thread_local ProviderTelemetryCounters* installed_counters = nullptr;
thread_local uint32_t read_scope_depth = 0;
}  // namespace

ProviderTelemetryCounters* installed_provider_telemetry() { return installed_counters; }

ProviderTelemetryCounters* install_provider_telemetry(ProviderTelemetryCounters* counters) {
  ProviderTelemetryCounters* previous = installed_counters;
  installed_counters = counters;
  return previous;
}

uint32_t& provider_read_scope_depth() { return read_scope_depth; }

}  // namespace pelmora77::data

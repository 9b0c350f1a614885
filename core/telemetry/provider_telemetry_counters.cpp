// Thread-local slots of the provider's per-action counters.
#include "core/telemetry/provider_telemetry_counters.h"

namespace pelmora77::data {

namespace {
thread_local CurrentActionCounters current_records;
thread_local uint32_t read_scope_depth = 0;
}  // namespace

CurrentActionCounters current_action_counters() { return current_records; }

CurrentActionCounters install_action_counters(CurrentActionCounters slots) {
  const CurrentActionCounters previous = current_records;
  current_records = slots;
  return previous;
}

ProviderTelemetryCounters* installed_provider_telemetry() { return current_records.counters; }

ProviderTelemetryCounters* install_provider_telemetry(ProviderTelemetryCounters* counters) {
  ProviderTelemetryCounters* previous = current_records.counters;
  current_records.counters = counters;
  return previous;
}

uint32_t& provider_read_scope_depth() { return read_scope_depth; }

ActionCountersScope::ActionCountersScope(ProviderTelemetryCounters* counters,
                                         ProviderLockState* lock_state)
    : previous_(current_records) {
  current_records = CurrentActionCounters{counters, lock_state};
}

ActionCountersScope::~ActionCountersScope() { current_records = previous_; }

}  // namespace pelmora77::data

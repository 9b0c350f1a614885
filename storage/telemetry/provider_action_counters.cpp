#include "storage/telemetry/provider_action_counters.h"

namespace pelmora77::data {

namespace {
thread_local CurrentActionCounters current_records;
}

CurrentActionCounters current_action_counters() { return current_records; }

ActionCountersScope::ActionCountersScope(ProviderActionCounters* counters,
                                         ProviderLockState* lock_state)
    : previous_(current_records) {
  current_records = CurrentActionCounters{counters, lock_state};
}

ActionCountersScope::~ActionCountersScope() { current_records = previous_; }

}  // namespace pelmora77::data

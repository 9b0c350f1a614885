// The counters of one data-provider action and the calling thread's slots for them. The data
// provider's telemetry scope installs a counter block and a lock-state record on its thread for
// the duration of an action and writes them out as the action's telemetry line; storage code
// (table and CDX readers, the CDX patcher, file transactions and their locks) only adds to the
// installed block, and only while one is installed: without one nothing is counted and nothing
// fails. One home for both sides, below storage, so that storage and the provider count into the
// same block.
#pragma once

#include <cstdint>

namespace pelmora77::data {

// The 23 counters of an action, in the order of the telemetry line. Every "_ms" member holds
// steady-clock nanoseconds; the line divides them by 1,000,000.
struct ProviderTelemetryCounters {
  uint64_t opens = 0;       // files opened
  uint64_t seeks = 0;       // stream positionings
  uint64_t read_bytes = 0;  // bytes requested by positioned reads
  uint64_t write_bytes = 0;
  uint64_t decoded_rows = 0;  // records decoded
  uint64_t cdx_pages = 0;     // CDX node pages requested, cached or not
  uint64_t patch_bytes = 0;
  uint64_t journal_bytes = 0;
  uint64_t flush_count = 0;
  uint64_t flush_ms = 0;
  uint64_t read_ms = 0;     // read time, added by the outermost read-time scope
  uint64_t prepare_ms = 0;  // preparation time of the CDX page patcher
  uint64_t data_lock_held_ms = 0;
  uint64_t coordination_lock_held_ms = 0;
  uint64_t lock_wait_ms = 0;
  uint64_t lock_retry_count = 0;
  uint64_t lock_backoff_count = 0;
  uint64_t lock_backoff_ms = 0;
  uint64_t commit_ms = 0;
  uint64_t data_lock_peak = 0;
  uint64_t data_lock_current = 0;
  uint64_t delta_prepare_ms = 0;
  uint64_t preparation_under_data_lock = 0;
};

// Nesting of the lock holds of one action, so that held times count once.
struct ProviderLockState {
  uint32_t data_depth = 0;
  uint32_t coordination_depth = 0;
  int32_t preparing = 0;
  bool preparation_counted = false;
  int64_t data_start = 0;
  int64_t coordination_start = 0;
};

// The calling thread's two slots; both absent outside a provider action.
struct CurrentActionCounters {
  ProviderTelemetryCounters* counters = nullptr;
  ProviderLockState* lock_state = nullptr;
};

CurrentActionCounters current_action_counters();
// Installs both slots on the calling thread and returns the pair they replace.
CurrentActionCounters install_action_counters(CurrentActionCounters slots);

// The counter block installed on the calling thread, or null.
ProviderTelemetryCounters* installed_provider_telemetry();
// Installs a counter block (or null) on the calling thread and returns the one it replaces; the
// lock-state slot is left as it is.
ProviderTelemetryCounters* install_provider_telemetry(ProviderTelemetryCounters* counters);

// Nesting count of the open read-time scopes on the calling thread.
uint32_t& provider_read_scope_depth();

// Adds to one counter of the installed block; does nothing without one.
inline void count_provider(uint64_t ProviderTelemetryCounters::*counter, uint64_t amount = 1) {
  if (ProviderTelemetryCounters* counters = installed_provider_telemetry()) {
    counters->*counter += amount;
  }
}

// Installs both slots for its lifetime and puts the previous pair back after it.
class ActionCountersScope {
 public:
  ActionCountersScope(ProviderTelemetryCounters* counters, ProviderLockState* lock_state);
  ~ActionCountersScope();
  ActionCountersScope(const ActionCountersScope&) = delete;
  ActionCountersScope& operator=(const ActionCountersScope&) = delete;

 private:
  CurrentActionCounters previous_;
};

// Installs a counter block alone for the lifetime of the scope (readers measured on their own).
class ProviderCountersScope {
 public:
  explicit ProviderCountersScope(ProviderTelemetryCounters& counters)
      : previous_(install_provider_telemetry(&counters)) {}
  ~ProviderCountersScope() { install_provider_telemetry(previous_); }
  ProviderCountersScope(const ProviderCountersScope&) = delete;
  ProviderCountersScope& operator=(const ProviderCountersScope&) = delete;

 private:
  ProviderTelemetryCounters* previous_;
};

}  // namespace pelmora77::data

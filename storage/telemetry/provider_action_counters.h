// The statistics a data provider action keeps about its storage work, and the calling thread's
// current records. The provider's action scope (data provider core) installs them; storage code
// only reads the pointers and updates the records, and counts nothing outside an action.
#pragma once

#include <cstdint>

namespace pelmora77::data {

// Times are steady-clock nanoseconds.
struct ProviderActionCounters {
  uint64_t opens = 0;
  uint64_t seeks = 0;
  uint64_t read_bytes = 0;
  uint64_t write_bytes = 0;
  uint64_t decoded_rows = 0;
  uint64_t cdx_pages = 0;
  uint64_t patch_bytes = 0;
  uint64_t journal_bytes = 0;
  uint64_t flush_count = 0;
  uint64_t flush_ms = 0;
  uint64_t read_ms = 0;
  uint64_t prepare_ms = 0;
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

struct ProviderLockState {
  uint32_t data_depth = 0;
  uint32_t coordination_depth = 0;
  int32_t preparing = 0;
  bool preparation_counted = false;
  int64_t data_start = 0;
  int64_t coordination_start = 0;
};

struct CurrentActionCounters {
  ProviderActionCounters* counters = nullptr;  // both absent outside a provider action
  ProviderLockState* lock_state = nullptr;
};

CurrentActionCounters current_action_counters();

// Installs a pair of records for the calling thread and puts the previous pair back on exit.
class ActionCountersScope {
 public:
  ActionCountersScope(ProviderActionCounters* counters, ProviderLockState* lock_state);
  ~ActionCountersScope();
  ActionCountersScope(const ActionCountersScope&) = delete;
  ActionCountersScope& operator=(const ActionCountersScope&) = delete;

 private:
  CurrentActionCounters previous_;
};

}  // namespace pelmora77::data

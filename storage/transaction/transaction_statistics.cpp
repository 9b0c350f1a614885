#include "storage/transaction/transaction_statistics.h"

#include <chrono>

namespace pelmora77::database::statistics {

int64_t steady_now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

data::ProviderTelemetryCounters* counters() { return data::current_action_counters().counters; }

void count_open() {
  if (auto* c = counters()) c->opens += 1;
}

void count_seeks(uint64_t count) {
  if (auto* c = counters()) c->seeks += count;
}

void count_read(uint64_t bytes) {
  if (auto* c = counters()) c->read_bytes += bytes;
}

void count_write(uint64_t bytes, bool journal) {
  auto* c = counters();
  if (c == nullptr) return;
  c->write_bytes += bytes;
  if (journal) c->journal_bytes += bytes;
}

void count_flush(int64_t started_ns) {
  auto* c = counters();
  if (c == nullptr) return;
  c->flush_count += 1;
  c->flush_ms += static_cast<uint64_t>(steady_now_ns() - started_ns);
}

void begin_coordination_hold() {
  const auto current = data::current_action_counters();
  if (current.lock_state == nullptr) return;
  if (current.lock_state->coordination_depth++ == 0)
    current.lock_state->coordination_start = steady_now_ns();
}

void end_coordination_hold() {
  const auto current = data::current_action_counters();
  if (current.lock_state == nullptr || current.lock_state->coordination_depth == 0) return;
  if (--current.lock_state->coordination_depth != 0 || current.counters == nullptr) return;
  current.counters->coordination_lock_held_ms +=
      static_cast<uint64_t>(steady_now_ns() - current.lock_state->coordination_start);
}

void begin_data_hold() {
  const auto current = data::current_action_counters();
  if (current.lock_state == nullptr) return;
  auto& state = *current.lock_state;
  if (state.data_depth++ == 0) state.data_start = steady_now_ns();
  if (current.counters == nullptr) return;
  current.counters->data_lock_current = state.data_depth;
  if (current.counters->data_lock_peak < state.data_depth)
    current.counters->data_lock_peak = state.data_depth;
  if (state.preparing != 0 && !state.preparation_counted) {
    state.preparation_counted = true;
    current.counters->preparation_under_data_lock += 1;
  }
}

void end_data_hold() {
  const auto current = data::current_action_counters();
  if (current.lock_state == nullptr || current.lock_state->data_depth == 0) return;
  auto& state = *current.lock_state;
  --state.data_depth;
  if (current.counters == nullptr) return;
  current.counters->data_lock_current = state.data_depth;
  if (state.data_depth == 0)
    current.counters->data_lock_held_ms +=
        static_cast<uint64_t>(steady_now_ns() - state.data_start);
}

}  // namespace pelmora77::database::statistics

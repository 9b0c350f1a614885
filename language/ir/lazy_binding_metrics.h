// The lazy-binding counters: 28 process-wide counters of how names and plans were bound, kept
// only when PELMORA77_LAZY_BINDING_METRICS is "1" (read once, on first use) so that a normal run
// pays one test per count. The source engine counts its standalone plans in counters 16 (plan
// found), 17 (plan built) and 18 (plan kept within its size bound) and its evaluations in 19
// (through a tree) and 20 (without a plan).
//
// Promises: counting is thread-safe (relaxed atomics); a counter number of 28 or more is ignored.
#pragma once

#include <cstdint>

namespace pelmora77::module_ir {

inline constexpr uint32_t kLazyBindingCounters = 28;

namespace lazy_metric {
inline constexpr uint32_t standalone_plan_found = 16;
inline constexpr uint32_t standalone_plan_built = 17;
inline constexpr uint32_t standalone_plan_kept = 18;
inline constexpr uint32_t tree_evaluation = 19;
inline constexpr uint32_t evaluation_without_plan = 20;
}  // namespace lazy_metric

void record_lazy_binding_metric(uint32_t counter, uint64_t amount = 1);
uint64_t lazy_binding_metric(uint32_t counter);
bool lazy_binding_metrics_enabled();
// Reads the switch again and zeroes the counters (tests and diagnostics).
void reset_lazy_binding_metrics();

}  // namespace pelmora77::module_ir

// The lazy-binding counters and their switch.
#include "language/ir/lazy_binding_metrics.h"

#include <array>
#include <atomic>
#include <optional>
#include <string>

#include "platform/environment.h"

namespace pelmora77::module_ir {

namespace {

std::array<std::atomic<uint64_t>, kLazyBindingCounters> g_counters{};

bool read_switch() {
  const std::optional<std::u16string> value =
      platform::get_environment_variable(u"PELMORA77_LAZY_BINDING_METRICS");
  return value && *value == u"1";
}

std::atomic<bool>& enabled_flag() {
  static std::atomic<bool> enabled{read_switch()};
  return enabled;
}

}  // namespace

bool lazy_binding_metrics_enabled() { return enabled_flag().load(std::memory_order_relaxed); }

void record_lazy_binding_metric(uint32_t counter, uint64_t amount) {
  if (counter >= kLazyBindingCounters || !lazy_binding_metrics_enabled()) return;
  g_counters[counter].fetch_add(amount, std::memory_order_relaxed);
}

uint64_t lazy_binding_metric(uint32_t counter) {
  return counter < kLazyBindingCounters ? g_counters[counter].load(std::memory_order_relaxed) : 0;
}

void reset_lazy_binding_metrics() {
  enabled_flag().store(read_switch(), std::memory_order_relaxed);
  for (std::atomic<uint64_t>& counter : g_counters) counter.store(0, std::memory_order_relaxed);
}

}  // namespace pelmora77::module_ir

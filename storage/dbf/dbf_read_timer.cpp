#include "storage/dbf/dbf_read_timer.h"

#include <chrono>

#include "core/telemetry/provider_telemetry_counters.h"

namespace pelmora77::database {

namespace {
uint64_t monotonic_ns() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}
}  // namespace

DbfReadTimer::DbfReadTimer() {
  if (data::installed_provider_telemetry() == nullptr) return;
  counted_ = true;
  outermost_ = data::provider_read_scope_depth()++ == 0;
  if (outermost_) start_ns_ = monotonic_ns();
}

DbfReadTimer::~DbfReadTimer() {
  if (!counted_) return;
  uint32_t& depth = data::provider_read_scope_depth();
  if (depth > 0) --depth;
  if (!outermost_ || depth != 0) return;
  data::count_provider(&data::ProviderTelemetryCounters::read_ms, monotonic_ns() - start_ns_);
}

}  // namespace pelmora77::database

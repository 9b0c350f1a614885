// Nested timing scopes over the thread's provider trace context.
#include "core/telemetry/storage_timing_scope.h"

#include <chrono>

namespace pelmora77::data {
namespace {

thread_local StorageTraceContext trace_context;

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

StorageTraceContext& storage_trace_context() { return trace_context; }

StorageTimingScope::StorageTimingScope() : sink_(trace_context.sink), slice_(trace_context.slice) {
  if (sink_ == nullptr || slice_ == nullptr) return;
  active_ = true;
  if (slice_->depth++ != 0) return;
  slice_->start_ns = now_ns();
  slice_->counting = slice_->step != nullptr;
  if (slice_->counting) ++sink_->step_count;
}

StorageTimingScope::~StorageTimingScope() {
  if (!active_ || slice_->depth == 0) return;
  if (--slice_->depth != 0) return;
  slice_->elapsed_ns += now_ns() - slice_->start_ns;
  slice_->counting = false;
}

}  // namespace pelmora77::data

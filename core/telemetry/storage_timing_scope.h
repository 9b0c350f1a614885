// Timing of storage steps into the calling thread's provider telemetry. The provider installs a
// trace context (its telemetry sink and the current slice) on the thread for an action; a
// storage step opens a StorageTimingScope, and the outermost scope of a slice records its start,
// counts one step when the slice is bound to a step, and adds the elapsed time when it ends.
// Without a sink or a slice a scope does nothing.
#pragma once

#include <cstdint>

namespace pelmora77::data {

struct StorageTimingSink {
  uint64_t step_count = 0;
};

struct StorageTimingSlice {
  const void* step = nullptr;  // the step the slice is bound to, if any
  uint32_t depth = 0;          // open scopes
  int64_t start_ns = 0;        // monotonic clock at the outermost scope
  bool counting = false;
  int64_t elapsed_ns = 0;
};

struct StorageTraceContext {
  StorageTimingSink* sink = nullptr;
  StorageTimingSlice* slice = nullptr;
};

// The calling thread's context; the provider's action scope sets and restores it.
StorageTraceContext& storage_trace_context();

class StorageTimingScope {
 public:
  StorageTimingScope();
  ~StorageTimingScope();
  StorageTimingScope(const StorageTimingScope&) = delete;
  StorageTimingScope& operator=(const StorageTimingScope&) = delete;

  bool active() const { return active_; }

 private:
  StorageTimingSink* sink_ = nullptr;
  StorageTimingSlice* slice_ = nullptr;
  bool active_ = false;
};

}  // namespace pelmora77::data

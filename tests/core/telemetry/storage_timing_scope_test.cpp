#include "core/telemetry/storage_timing_scope.h"

#include <gtest/gtest.h>

namespace pelmora77::data {
namespace {

// Installs a trace context for one test and puts the previous one back.
struct InstalledContext {
  StorageTraceContext previous = storage_trace_context();
  explicit InstalledContext(StorageTraceContext context) { storage_trace_context() = context; }
  ~InstalledContext() { storage_trace_context() = previous; }
};

TEST(StorageTimingScope, NestedScopesStartAndCountOnceAtTheOutermost) {
  StorageTimingSink sink;
  const int step = 0;
  StorageTimingSlice slice;
  slice.step = &step;
  InstalledContext installed({&sink, &slice});
  {
    StorageTimingScope outer;
    EXPECT_TRUE(outer.active());
    const int64_t start = slice.start_ns;
    EXPECT_TRUE(slice.counting);
    {
      StorageTimingScope inner;
      EXPECT_EQ(slice.depth, 2u);
      EXPECT_EQ(slice.start_ns, start);
    }
    EXPECT_EQ(slice.depth, 1u);
    EXPECT_EQ(slice.elapsed_ns, 0);
  }
  EXPECT_EQ(slice.depth, 0u);
  EXPECT_EQ(sink.step_count, 1u);
  EXPECT_GE(slice.elapsed_ns, 0);
  EXPECT_FALSE(slice.counting);
}

TEST(StorageTimingScope, ASliceWithoutAStepIsTimedButNotCounted) {
  StorageTimingSink sink;
  StorageTimingSlice slice;
  InstalledContext installed({&sink, &slice});
  { StorageTimingScope scope; }
  EXPECT_EQ(sink.step_count, 0u);
  EXPECT_FALSE(slice.counting);
}

TEST(StorageTimingScope, DoesNothingWithoutASinkAndASlice) {
  StorageTimingSlice slice;
  InstalledContext installed({nullptr, &slice});
  StorageTimingScope scope;
  EXPECT_FALSE(scope.active());
  EXPECT_EQ(slice.depth, 0u);
}

}  // namespace
}  // namespace pelmora77::data

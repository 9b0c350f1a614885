#include "core/profiling/phase_span.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "core/profiling/runtime_thread_state.h"
#include "core/profiling/thread_cpu_time.h"

namespace pelmora77::profiling {
namespace {

using namespace std::chrono_literals;

// Installs a collector on the test's thread and removes it again.
class PhaseSpanTest : public testing::Test {
 protected:
  void SetUp() override {
    reset_thread_runtime_state();
    thread_runtime_state().phase_profile = &profile;
  }
  void TearDown() override {
    EXPECT_EQ(thread_runtime_state().innermost_span, nullptr);
    reset_thread_runtime_state();
  }

  PhaseProfile profile;
};

TEST(PhaseSpanInactive, WithoutCollectorLeavesNoTrace) {
  ThreadRuntimeState& state = thread_runtime_state();
  ASSERT_EQ(state.phase_profile, nullptr);
  const double unattributed = state.unattributed_ms;
  PhaseSpan span("nothing", true);
  EXPECT_FALSE(span.is_open());
  EXPECT_EQ(state.innermost_span, nullptr);
  span.finish();
  span.finish();
  EXPECT_EQ(state.unattributed_ms, unattributed);
}

TEST_F(PhaseSpanTest, NestedSpansSplitSelfTime) {
  {
    PhaseSpan outer("a");
    std::this_thread::sleep_for(3ms);
    {
      PhaseSpan inner("b");
      std::this_thread::sleep_for(2ms);
      inner.finish();
    }
    std::this_thread::sleep_for(1ms);
    outer.finish();
  }
  const PhaseTotals& a = profile.totals.at("a");
  const PhaseTotals& b = profile.totals.at("b");
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(b.calls, 1);
  EXPECT_GE(b.inclusive_ms, 2.0);
  EXPECT_DOUBLE_EQ(b.self_ms, b.inclusive_ms);
  EXPECT_GE(a.self_ms, 4.0);
  EXPECT_NEAR(a.inclusive_ms, a.self_ms + b.inclusive_ms, 1e-9);
  EXPECT_DOUBLE_EQ(a.max_ms, a.inclusive_ms);
  EXPECT_DOUBLE_EQ(thread_runtime_state().unattributed_ms, a.inclusive_ms);
  EXPECT_EQ(a.cpu_ms, 0.0);
  EXPECT_EQ(profile.first_use_order, (std::vector<std::string>{"a", "b"}));
}

TEST_F(PhaseSpanTest, RepeatedNamesAddUpAndAreListedOnce) {
  {
    PhaseSpan outer("load");
    for (int i = 0; i < 3; ++i) {
      PhaseSpan read("read");
      PhaseSpan decode("decode");
      decode.finish();
      read.finish();
    }
    PhaseSpan again("load");  // the same name nested in itself
    again.finish();
    outer.finish();
  }
  EXPECT_EQ(profile.first_use_order, (std::vector<std::string>{"load", "read", "decode"}));
  EXPECT_EQ(profile.totals.at("read").calls, 3);
  EXPECT_EQ(profile.totals.at("decode").calls, 3);
  EXPECT_EQ(profile.totals.at("load").calls, 2);
  EXPECT_GE(profile.totals.at("load").max_ms, profile.totals.at("read").max_ms);
}

TEST_F(PhaseSpanTest, SecondFinishCountsNothing) {
  PhaseSpan span("once");
  span.finish();
  const double unattributed = thread_runtime_state().unattributed_ms;
  span.finish();
  EXPECT_FALSE(span.is_open());
  EXPECT_EQ(profile.totals.at("once").calls, 1);
  EXPECT_EQ(thread_runtime_state().unattributed_ms, unattributed);
}

TEST_F(PhaseSpanTest, SpanLeftByAnExceptionClosesItself) {
  PhaseSpan outer("outer");
  try {
    PhaseSpan inner("inner");
    throw std::runtime_error("failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(thread_runtime_state().innermost_span, &outer);
  EXPECT_EQ(profile.totals.at("inner").calls, 1);
  PhaseSpan next("next");
  next.finish();
  outer.finish();
  EXPECT_EQ(profile.totals.at("outer").calls, 1);
}

TEST_F(PhaseSpanTest, MissingTotalsRaiseOutOfRangeAndLeaveTheChain) {
  PhaseSpan span("gone");
  profile.totals.clear();
  EXPECT_THROW(span.finish(), std::out_of_range);
  EXPECT_EQ(thread_runtime_state().innermost_span, nullptr);
  EXPECT_FALSE(span.is_open());
}

TEST_F(PhaseSpanTest, CpuTimeIsMeasuredOnRequest) {
  {
    PhaseSpan span("busy", true);
    const double start = thread_cpu_time_ms_precise();
    volatile uint64_t sink = 0;
    while (thread_cpu_time_ms_precise() - start < 5.0) sink = sink + 1;
    span.finish();
  }
  EXPECT_GE(profile.totals.at("busy").cpu_ms, 5.0);
}

}  // namespace
}  // namespace pelmora77::profiling

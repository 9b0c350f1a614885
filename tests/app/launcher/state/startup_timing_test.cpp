#include "app/launcher/state/startup_timing.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/launcher/state/application_state.h"
#include "platform/environment.h"
#include "tests/app/launcher/state/fake_user_registry.h"

namespace pelmora77 {
namespace {

std::vector<std::string> spans;
void record(const StartupTimingSpan& span) { spans.emplace_back(span.label); }

struct Observer final : IRuntimePhaseObserver {
  std::vector<std::string> events;
  size_t begin_phase(std::string_view label) override {
    events.push_back("begin " + std::string(label));
    return events.size();
  }
  void end_phase(size_t index) override { events.push_back("end " + std::to_string(index)); }
};

// The span reaches the sink only with an owner, the switch on and fast runtime off; the thread's
// phase observer sees every scope.
TEST(StartupTimingScope, RecordsOnlyWhenTimingIsOn) {
  test::FakeUserRegistry registry;
  State state(registry);
  set_startup_timing_sink(record);
  Observer observer;
  set_thread_phase_observer(&observer);
  ASSERT_TRUE(platform::set_environment_variable(u"PELMORA77_STARTUP_TIMING", u"1"));
  { StartupTimingScope scope(&state, "preload"); }
  { StartupTimingScope scope(nullptr, "no-owner"); }
  state.fast_runtime = true;
  { StartupTimingScope scope(&state, "fast"); }
  state.fast_runtime = false;
  ASSERT_TRUE(platform::set_environment_variable(u"PELMORA77_STARTUP_TIMING", std::nullopt));
  { StartupTimingScope scope(&state, "switch-off"); }
  set_thread_phase_observer(nullptr);
  set_startup_timing_sink(nullptr);
  EXPECT_EQ(spans, std::vector<std::string>{"preload"});
  ASSERT_EQ(observer.events.size(), 8u);
  EXPECT_EQ(observer.events[0], "begin preload");
  EXPECT_EQ(observer.events[1], "end 1");
}

}  // namespace
}  // namespace pelmora77

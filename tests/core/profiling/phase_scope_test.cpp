#include "core/profiling/phase_scope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/profiling/runtime_thread_state.h"

namespace pelmora77::profiling {
namespace {

// Records every call it receives, in order.
struct RecordingObservers : RuntimePhaseObserver, OperationProgressObserver {
  uint64_t begin_phase(const char* phase_name) override {
    calls.push_back(std::string("begin ") + phase_name + " #" + std::to_string(next_token));
    return next_token++;
  }
  void end_phase(uint64_t token) override { calls.push_back("end #" + std::to_string(token)); }
  void begin_operation(const char* operation_name) override {
    calls.push_back(std::string("operation ") + operation_name);
  }
  void heartbeat() override { calls.push_back("heartbeat"); }

  std::vector<std::string> calls;
  uint64_t next_token = 7;
};

// Installs the chosen observers on the test's thread and removes them again.
class PhaseScopeTest : public testing::Test {
 protected:
  void install(bool phases, bool progress) {
    ThreadRuntimeState& state = thread_runtime_state();
    state.phase_observer = phases ? &observers : nullptr;
    state.progress_observer = progress ? &observers : nullptr;
  }
  void TearDown() override { reset_thread_runtime_state(); }

  RecordingObservers observers;
};

TEST_F(PhaseScopeTest, WithoutObserversNothingIsCalled) {
  {
    PhaseScope scope("card.acquire-lock");
    EXPECT_EQ(scope.switch_phase("card.prepare-services"), 0u);
  }
  EXPECT_TRUE(observers.calls.empty());
}

TEST_F(PhaseScopeTest, PhasesBeginSwitchAndEndWithTheirTokens) {
  install(true, true);
  {
    PhaseScope scope("object-read.guard");
    EXPECT_EQ(scope.switch_phase("context.services"), 8u);
  }
  EXPECT_EQ(observers.calls,
            (std::vector<std::string>{"heartbeat", "begin object-read.guard #7", "end #7",
                                      "begin context.services #8", "end #8", "heartbeat"}));
}

TEST_F(PhaseScopeTest, ProgressObserverAloneGetsHeartbeats) {
  install(false, true);
  {
    PhaseScope scope("control.create");
    scope.switch_phase("control.layout");
  }
  EXPECT_EQ(observers.calls, (std::vector<std::string>{"heartbeat", "heartbeat"}));
}

TEST_F(PhaseScopeTest, PhaseObserverAloneGetsPhases) {
  install(true, false);
  { PhaseScope scope("value.bridge.project"); }
  EXPECT_EQ(observers.calls, (std::vector<std::string>{"begin value.bridge.project #7", "end #7"}));
}

TEST_F(PhaseScopeTest, StageNamesReachTheProgressObserver) {
  OperationProgressObserver& progress = observers;
  progress.on_stage("form_open");
  progress.on_heartbeat();
  EXPECT_EQ(observers.calls, (std::vector<std::string>{"operation form_open", "heartbeat"}));
}

}  // namespace
}  // namespace pelmora77::profiling

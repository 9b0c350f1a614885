// The observer's choice after a suspend: wait in short steps until the deadline, then end the
// process, unless a commit is running, which gets the grace and no more.
#include "app/launcher/power/power_exit_schedule.h"

#include <gtest/gtest.h>

namespace pelmora77 {
namespace {

TEST(PowerExitSchedule, WaitsInShortStepsThenEndsOrGivesARunningCommitItsGrace) {
  constexpr uint64_t deadline = 10'000;
  struct Case {
    const char* name;
    uint64_t now;
    bool commit_running;
    bool end_process;
    uint32_t wait_ms;
  };
  const Case cases[] = {
      {"long before the deadline", deadline - 2000, false, false, 25},
      {"just before the deadline", deadline - 7, false, false, 7},
      {"commit before the deadline changes nothing", deadline - 7, true, false, 7},
      {"at the deadline", deadline, false, true, 0},
      {"past the deadline", deadline + 500, false, true, 0},
      {"commit at the deadline", deadline, true, false, 25},
      {"commit near the end of the grace", deadline + kPowerExitCommitGraceMs - 3, true, false, 3},
      {"commit past the grace", deadline + kPowerExitCommitGraceMs, true, true, 0},
      {"commit long past the grace", deadline + 60'000, true, true, 0},
  };
  for (const Case& c : cases) {
    const PowerExitStep step = next_power_exit_step(c.now, deadline, c.commit_running);
    EXPECT_EQ(step.end_process, c.end_process) << c.name;
    EXPECT_EQ(step.wait_ms, c.wait_ms) << c.name;
  }
}

}  // namespace
}  // namespace pelmora77

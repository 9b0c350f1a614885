// The power-exit observer's choice between waiting and ending the process.
#include "app/launcher/power/power_exit_schedule.h"

#include <algorithm>

namespace pelmora77 {

namespace {

PowerExitStep wait_until(uint64_t now, uint64_t until) {
  return {false, static_cast<uint32_t>(std::min<uint64_t>(until - now, kPowerExitPollMs))};
}

}  // namespace

PowerExitStep next_power_exit_step(uint64_t now, uint64_t deadline, bool commit_running) {
  if (now < deadline) return wait_until(now, deadline);
  const uint64_t grace_end = deadline + kPowerExitCommitGraceMs;
  if (commit_running && now < grace_end) return wait_until(now, grace_end);
  return {true, 0};
}

}  // namespace pelmora77

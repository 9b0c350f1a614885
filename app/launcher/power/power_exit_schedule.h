// When the power-exit observer ends the process after the computer went to sleep: the launcher
// gets a fixed time to close the session in order; a commit that is still running when that
// time is up gets a grace of the same length to finish, so that the end does not cut it in
// half (should it still run after the grace, the end comes anyway and the next open of the base
// recovers its journal). The observer asks this schedule, between short waits, what to do.
#pragma once

#include <cstdint>

namespace pelmora77 {

inline constexpr uint64_t kPowerExitCloseMs = 2000;
inline constexpr uint64_t kPowerExitCommitGraceMs = 2000;
inline constexpr uint32_t kPowerExitCodeNoOrderlyClose = 1460;
// The longest single wait between two looks at the clock.
inline constexpr uint32_t kPowerExitPollMs = 25;

struct PowerExitStep {
  bool end_process = false;
  uint32_t wait_ms = 0;  // how long to wait before asking again, when not ending
};

// now and deadline are milliseconds of the same monotonic clock.
PowerExitStep next_power_exit_step(uint64_t now, uint64_t deadline, bool commit_running);

}  // namespace pelmora77

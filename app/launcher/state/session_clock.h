// The session clock's hooks on the launcher: its timer 1571, every 1000 ms while a session is
// open (the shell's tick handles the change of day and the data change poll), and the local
// date the clock compares days by. The timer is window code of the Windows build; natively no
// timer runs and starting it answers true.
#pragma once

#include <cstdint>
#include <string>

namespace pelmora77 {

class State;

inline constexpr uint32_t kSessionClockIntervalMs = 1000;

struct LocalDate {
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
};

LocalDate local_today();

// Sets the launcher's timer; false when the launcher window exists and the timer cannot be set.
bool start_session_clock_timer(State& state);
void stop_session_clock_timer(State& state);

// Tells the user that the base's settings folder cannot be made (a warning over the shell or the
// launcher); nothing natively.
void show_settings_folder_failure(const State& state, const std::u16string& folder);

}  // namespace pelmora77

// The session clock's tick, without a window: once a second while a session is open it follows
// the change of day (the working date moves to today as the session's change mode says) and, at
// the base's poll interval, looks whether the watch on the base folder fired and whether the
// base's table files really changed, so that open lists are refreshed when another process wrote
// to the base. The services carry the clock, the question, the parameter write and the window
// work, so that tests drive the rules with a clock of their own.
//
// Promises: nothing happens before the session's system parameters are loaded or while the
// session ends; the new-day question is asked at most once per new day, whatever the answer; a
// failed parameter write leaves the working date and the windows alone; a watch that fails is
// dropped and the poll stays off for the session; the folder is listed only when the watch fired,
// at most once per poll interval.
#pragma once

#include <cstdint>
#include <functional>

#include "app/launcher/state/application_state.h"

namespace pelmora77 {

struct SessionClockServices {
  std::function<uint64_t()> now_milliseconds;
  std::function<LocalDate()> today;
  // "Наступил новый день. Установить текущую дату как рабочую?"; true for yes.
  std::function<bool()> confirm_new_working_date;
  // Stores the parameters in the base's saved values and makes them the session's; false when
  // the write failed.
  std::function<bool(const module::SystemParameters&)> write_parameters;
  std::function<void()> apply_ui_settings_to_open_windows;
  // Refreshes the open lists and journals after another process changed the base's data.
  std::function<void()> refresh_open_lists;
};

// Working-date change modes of the system parameters.
inline constexpr uint64_t kWorkingDateAsk = 1;
inline constexpr uint64_t kWorkingDateAutomatic = 2;

struct SessionClockTick {
  bool new_day = false;
  bool working_date_set = false;
  bool polled = false;        // the poll interval had passed
  bool data_changed = false;  // the watch fired and the table files differ
};

SessionClockTick run_session_clock_tick(State& state, const SessionClockServices& services);

}  // namespace pelmora77

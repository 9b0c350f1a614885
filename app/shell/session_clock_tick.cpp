// The session clock's rules: the change of day and the data change poll.
#include "app/shell/session_clock_tick.h"

#include "platform/directory_change_watch.h"

namespace pelmora77 {
namespace {

bool same_day(const LocalDate& a, const LocalDate& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

bool follow_new_day(State& state, const SessionClockServices& services, SessionClockTick& tick) {
  const LocalDate today = services.today();
  if (same_day(today, state.date_last_seen)) return false;
  state.date_last_seen = today;
  tick.new_day = true;
  const uint64_t mode = state.session_system_parameters.working_date_change_mode;
  if (mode == kWorkingDateAsk) {
    if (!services.confirm_new_working_date || !services.confirm_new_working_date()) return false;
  } else if (mode != kWorkingDateAutomatic) {
    return false;
  }
  module::SystemParameters parameters = state.session_system_parameters;
  parameters.working_date = value::V7Date{static_cast<uint16_t>(today.year),
                                          static_cast<uint8_t>(today.month),
                                          static_cast<uint8_t>(today.day),
                                          0,
                                          0,
                                          0};
  if (!services.write_parameters || !services.write_parameters(parameters)) return false;
  state.session_system_parameters = parameters;
  if (services.apply_ui_settings_to_open_windows) services.apply_ui_settings_to_open_windows();
  return true;
}

// True when the watch fired and the table files differ from the last snapshot.
bool poll_data_change(State& state) {
  platform::DirectoryChangeWatch* watch = state.base_change_watch.get();
  if (watch == nullptr) return false;
  const platform::DirectoryChangeWatch::Poll seen = watch->poll();
  if (seen == platform::DirectoryChangeWatch::Poll::failed) {
    state.base_change_watch.reset();
    return false;
  }
  if (seen != platform::DirectoryChangeWatch::Poll::signalled) return false;
  if (!watch->rearm()) state.base_change_watch.reset();
  BaseFileSnapshot fresh = snapshot_base_files(state.current_base_path);
  const bool unchanged = same_base_files(fresh, state.data_files_snapshot);
  state.data_files_snapshot = std::move(fresh);
  return !unchanged;
}

}  // namespace

SessionClockTick run_session_clock_tick(State& state, const SessionClockServices& services) {
  SessionClockTick tick;
  if (!state.system_parameters_loaded || state.session_ending) return tick;
  tick.working_date_set = follow_new_day(state, services, tick);
  const uint64_t interval = state.session_system_parameters.database_poll_seconds;
  if (interval == 0) return tick;
  const uint64_t now = services.now_milliseconds();
  if (now - state.last_poll_tick < interval * 1000) return tick;
  state.last_poll_tick = now;
  tick.polled = true;
  tick.data_changed = poll_data_change(state);
  if (tick.data_changed && services.refresh_open_lists) services.refresh_open_lists();
  return tick;
}

}  // namespace pelmora77

// The session clock natively: the local date from the C library; no window, so no timer.
#include "app/launcher/state/session_clock.h"

#ifndef _WIN32
#include <ctime>

namespace pelmora77 {

LocalDate local_today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

bool start_session_clock_timer(State&) { return true; }
void stop_session_clock_timer(State&) {}
void show_settings_folder_failure(const State&, const std::u16string&) {}

}  // namespace pelmora77
#endif

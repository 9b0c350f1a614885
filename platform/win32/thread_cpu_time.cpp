// Windows: GetThreadTimes of the current thread, kernel plus user time.
#include "platform/thread_cpu_time.h"

#include <windows.h>

namespace pelmora77::platform {
namespace {

uint64_t to_units(const FILETIME& time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

uint64_t thread_cpu_time_100ns() {
  FILETIME creation{}, exit{}, kernel{}, user{};
  if (!GetThreadTimes(GetCurrentThread(), &creation, &exit, &kernel, &user)) return 0;
  return to_units(kernel) + to_units(user);
}

}  // namespace pelmora77::platform

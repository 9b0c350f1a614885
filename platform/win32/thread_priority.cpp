#include "platform/thread_priority.h"

#include <windows.h>

namespace pelmora77::platform {

bool set_current_thread_priority(int priority) {
  return SetThreadPriority(GetCurrentThread(), priority) != FALSE;
}

}  // namespace pelmora77::platform

#include "platform/thread_priority.h"

namespace pelmora77::platform {

// Raising a thread above its peers needs privileges on POSIX systems; the native build is for
// tests, where the order of threads must not matter anyway.
bool set_current_thread_priority(int) { return false; }

}  // namespace pelmora77::platform

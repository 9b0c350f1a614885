// Scheduling priority of the calling thread, for start-up work that must not wait behind
// other threads of the process.
#pragma once

namespace pelmora77::platform {

inline constexpr int kThreadPriorityNormal = 0;
inline constexpr int kThreadPriorityAboveNormal = 1;

// Sets the calling thread's priority (the Windows THREAD_PRIORITY_ values); false when the
// system refused. The native build keeps every thread at its priority and answers false.
bool set_current_thread_priority(int priority);

}  // namespace pelmora77::platform

// Facts about the running process: its id (names of per-process journal folders) and the path
// of its executable (tests start helper programs that lie beside them).
#pragma once

#include <cstdint>
#include <string>

namespace pelmora77::platform {

uint32_t current_process_id();

// Id of the calling thread as the system numbers it (names of per-thread temporary files).
uint64_t current_thread_id();

// Full path of the running executable; empty when the system cannot tell.
std::u16string current_executable_path();

}  // namespace pelmora77::platform

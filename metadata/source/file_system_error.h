// The text of a failed file-system query of the workspace: the query's name and the system's
// error code, ASCII so that it passes into last_error unchanged.
#pragma once

#include <string>

#include "platform/os_file.h"

namespace pelmora77::source {

[[noreturn]] void throw_file_system_error(const char* operation);

}  // namespace pelmora77::source

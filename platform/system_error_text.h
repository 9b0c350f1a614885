// The operating system's own description of a Win32 error code, for error messages that a user
// or a support engineer reads.
#pragma once

#include <cstdint>
#include <string>

namespace pelmora77::platform {

// The system's message for the code, as the system gives it (it may end with a line break);
// empty when the system has none.
std::u16string system_error_message(uint32_t code);

}  // namespace pelmora77::platform

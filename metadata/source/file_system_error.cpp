// File-system query failures of the workspace as runtime errors.
#include "metadata/source/file_system_error.h"

#include "core/failure.h"

namespace pelmora77::source {

void throw_file_system_error(const char* operation) {
  const uint32_t code = platform::last_error();
  throw system_call_failure(
      std::string("filesystem error: ") + operation + ": system error " + std::to_string(code),
      code);
}

}  // namespace pelmora77::source

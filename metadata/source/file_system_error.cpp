// File-system query failures of the workspace as runtime errors.
#include "metadata/source/file_system_error.h"

#include <stdexcept>

namespace pelmora77::source {

void throw_file_system_error(const char* operation) {
  throw std::runtime_error(std::string("filesystem error: ") + operation + ": system error " +
                           std::to_string(platform::last_error()));
}

}  // namespace pelmora77::source

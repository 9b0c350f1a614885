// The platform's last error as std::system_error: errno values natively, Win32 codes in the
// Windows build, each under the category that describes it there.
#include "storage/dbf/file_system_failure.h"

#include <string>
#include <system_error>

#include "platform/os_file.h"
#include "storage/dbf/dbf_table_internal.h"

namespace pelmora77::database {

void throw_file_system_failure(const char* operation, const std::filesystem::path& path) {
  const auto code = static_cast<int>(platform::last_error());
  throw std::system_error(code, std::system_category(),
                          std::string(operation) + ": " + path_message_text(path));
}

}  // namespace pelmora77::database

// How table, index and base-folder code reports a file-system call that the platform layer
// refused (status, size, listing): as std::system_error with the platform's own error code, so
// that the text is the system's description of that code.
#pragma once

#include <filesystem>

namespace pelmora77::database {

// Throws std::system_error(platform::last_error(), "<operation>: <path>"); read nothing else
// between the failing call and this one.
[[noreturn]] void throw_file_system_failure(const char* operation,
                                            const std::filesystem::path& path);

}  // namespace pelmora77::database

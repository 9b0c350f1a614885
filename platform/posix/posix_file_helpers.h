// Helpers shared by the POSIX file, folder and handle implementations: the native spelling of
// a path, the Windows-style failure return and file times in Windows units.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "platform/os_file.h"
#include "platform/text_conversion.h"

namespace pelmora77::platform::posix {

// Seconds between 1601-01-01 and 1970-01-01.
inline constexpr int64_t kEpochDifferenceSeconds = 11644473600LL;

// The UTF-8 path the kernel takes; backslashes of Windows-style paths become slashes.
inline std::string native_path(const std::u16string& path) {
  std::string out = utf16_to_utf8(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

// Records `code` as the calling thread's last error and reports failure, as a Windows call does.
inline bool fail_with(uint32_t code) {
  set_last_error(code);
  return false;
}

// A file time as 100-nanosecond units since 1601-01-01, the unit of Windows file times.
inline int64_t file_time(const struct timespec& time) {
  return (static_cast<int64_t>(time.tv_sec) + kEpochDifferenceSeconds) * 10000000LL +
         static_cast<int64_t>(time.tv_nsec) / 100;
}

}  // namespace pelmora77::platform::posix

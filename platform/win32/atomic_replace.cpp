#include "platform/atomic_replace.h"

#include <windows.h>

#include <algorithm>

namespace pelmora77::platform {

bool write_file_through(const std::filesystem::path& path, const void* data, size_t size) {
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const auto* bytes = static_cast<const char*>(data);
  size_t written = 0;
  bool ok = true;
  while (ok && written < size) {
    const DWORD chunk = static_cast<DWORD>((std::min<size_t>)(size - written, size_t{1} << 30));
    DWORD done = 0;
    ok = WriteFile(handle, bytes + written, chunk, &done, nullptr) != 0 && done > 0;
    written += done;
  }
  ok = ok && FlushFileBuffers(handle) != 0;
  return CloseHandle(handle) != 0 && ok;
}

bool replace_file_atomically(const std::filesystem::path& source,
                             const std::filesystem::path& target) {
  return MoveFileExW(source.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace pelmora77::platform

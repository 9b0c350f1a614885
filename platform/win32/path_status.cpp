#include "platform/path_status.h"

#include <windows.h>

#include <string>

namespace pelmora77::platform {

PathStatus path_status(std::u16string_view path) {
  PathStatus status;
  if (path.empty()) return status;
  const std::wstring name(path.begin(), path.end());
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH) {
      return status;
    }
    status.kind = PathKind::unknown;
    status.error = error;
    return status;
  }
  status.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::directory : PathKind::file;
  status.reparse_point = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  return status;
}

}  // namespace pelmora77::platform

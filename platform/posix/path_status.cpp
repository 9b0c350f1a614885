#include "platform/path_status.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/text_conversion.h"

namespace pelmora77::platform {

PathStatus path_status(std::u16string_view path) {
  PathStatus status;
  if (path.empty()) return status;
  const std::string name = utf16_to_utf8(path);
  if (name.empty()) return status;
  struct stat info {};
  if (::lstat(name.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return status;
    status.kind = PathKind::unknown;
    status.error = static_cast<unsigned>(errno);
    return status;
  }
  status.reparse_point = S_ISLNK(info.st_mode);
  if (status.reparse_point && ::stat(name.c_str(), &info) != 0) {
    status.kind = PathKind::missing;
    return status;
  }
  status.kind = S_ISDIR(info.st_mode) ? PathKind::directory : PathKind::file;
  return status;
}

}  // namespace pelmora77::platform

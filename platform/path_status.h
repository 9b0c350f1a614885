// What a path names on disk, without opening it: used where a folder must be recognised (an
// information base, the legacy platform's program folder) before anything is read from it.
#pragma once

#include <string_view>

namespace pelmora77::platform {

enum class PathKind { missing, file, directory, unknown };

struct PathStatus {
  PathKind kind = PathKind::missing;
  bool reparse_point = false;  // a symbolic link, junction or other reparse point
  unsigned error = 0;          // the system error when kind is unknown
};

// Status of the path itself (a link is not followed; it reports reparse_point).
PathStatus path_status(std::u16string_view path);

}  // namespace pelmora77::platform

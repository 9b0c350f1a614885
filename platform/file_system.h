// Folders and paths as storage needs them: what a path names (kind, size, last write time),
// folders created, listed and removed, a path made canonical, and a whole file read into memory.
// Paths are UTF-16 (the std::filesystem path type stays with the callers). Like os_file.h,
// every failing call returns false and leaves its code in platform::last_error(); a missing path
// is an answer of path_info, not a failure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/path_status.h"

namespace pelmora77::platform {

// Reported by both builds when a whole-file read meets a file larger than the caller allows.
inline constexpr uint32_t error_file_too_large = 223;
// Reported by both builds when a folder may not be listed.
inline constexpr uint32_t error_access_denied = 5;

// What a path names, links followed. size and write_time (100-nanosecond units since
// 1601-01-01, as file.h) are those of a file; a folder has size 0.
struct PathInfo {
  PathKind kind = PathKind::missing;
  uint64_t size = 0;
  int64_t write_time = 0;
};

// True with kind missing when nothing is there (or a folder on the way is missing); false only
// when the system cannot tell (no access to a folder on the way, a damaged name, ...).
bool path_info(const std::u16string& path, PathInfo* info);

// Creates one folder; *created says whether it is new (an existing folder is no failure, an
// existing file is).
bool create_folder(const std::u16string& path, bool* created);
// Creates the folder and every missing folder above it.
bool create_folders(const std::u16string& path);
// Removes an empty folder.
bool remove_folder(const std::u16string& path);

struct FolderEntry {
  std::u16string name;
  PathKind kind = PathKind::unknown;  // links followed, as path_info
  bool reparse_point = false;         // the entry itself is a link, junction or reparse point
};

// The entries of a folder without "." and "..", in the order the system gives them.
bool list_folder(const std::u16string& path, std::vector<FolderEntry>* entries);
// Only the names of those entries: no status is asked of any entry, so a large folder lists in
// one pass of the directory.
bool list_folder_names(const std::u16string& path, std::vector<std::u16string>* names);

// The path made absolute against the current folder (GetFullPathNameW on Windows, which also
// resolves "." and ".." there); nothing on disk is consulted.
bool absolute_path(const std::u16string& path, std::u16string* absolute);

// The absolute path of an existing file or folder with every link resolved. A missing path
// fails with error_file_not_found (or the system's code for a missing folder on the way).
bool canonical_path(const std::u16string& path, std::u16string* canonical);

// Like canonical_path for the longest part of the path that exists; the rest is appended
// without "." and ".." parts resolved against the disk. Used for paths that may not exist yet.
bool weakly_canonical_path(const std::u16string& path, std::u16string* canonical);

// The whole file; a file larger than max_size fails with error_file_too_large before anything
// is allocated.
bool read_whole_file(const std::u16string& path, uint64_t max_size, std::vector<uint8_t>* bytes);

}  // namespace pelmora77::platform

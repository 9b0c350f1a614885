// A snapshot of an information base's table files (".DBF", ".CDX", ".DBT", ".FPT", ".MD" and
// ".DD", extensions compared without regard to case; sub-folders and other files left out):
// each file's size and last write time by its name. The session compares two snapshots to tell
// whether another process changed the base's data; a folder that could not be listed whole
// gives an invalid, empty snapshot, which equals no other.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace pelmora77 {

struct BaseFileStamp {
  uint64_t size = 0;
  int64_t write_time = 0;
  bool operator==(const BaseFileStamp&) const = default;
};

struct BaseFileSnapshot {
  bool valid = false;
  std::map<std::u16string, BaseFileStamp> files;  // names as the file system gives them
};

BaseFileSnapshot snapshot_base_files(const std::u16string& folder);

// True when both are valid and hold the same names with the same sizes and times.
bool same_base_files(const BaseFileSnapshot& a, const BaseFileSnapshot& b);

}  // namespace pelmora77

// The table files of a base folder, listed through the platform layer.
#include "app/shell/base_file_snapshot.h"

#include <array>
#include <vector>

#include "app/launcher/state/launcher_internal.h"
#include "platform/file_system.h"

namespace pelmora77 {
namespace {

char16_t upper_ascii(char16_t c) { return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c; }

bool is_table_file(const std::u16string& name) {
  static constexpr std::array<std::u16string_view, 6> kExtensions = {u".DBF", u".CDX", u".DBT",
                                                                     u".FPT", u".MD",  u".DD"};
  const size_t dot = name.rfind(u'.');
  if (dot == std::u16string::npos) return false;
  const std::u16string_view extension = std::u16string_view(name).substr(dot);
  for (std::u16string_view wanted : kExtensions) {
    if (wanted.size() != extension.size()) continue;
    bool equal = true;
    for (size_t i = 0; i < wanted.size() && equal; ++i)
      equal = upper_ascii(extension[i]) == wanted[i];
    if (equal) return true;
  }
  return false;
}

}  // namespace

BaseFileSnapshot snapshot_base_files(const std::u16string& folder) {
  BaseFileSnapshot snapshot;
  std::vector<platform::FolderEntry> entries;
  if (!platform::list_folder(folder, &entries)) return snapshot;
  for (const platform::FolderEntry& entry : entries) {
    if (entry.kind == platform::PathKind::directory || !is_table_file(entry.name)) continue;
    platform::PathInfo info;
    // A file that cannot be asked about makes the listing incomplete.
    if (!platform::path_info(join_path(folder, entry.name), &info)) return BaseFileSnapshot();
    if (info.kind == platform::PathKind::missing) continue;  // removed while listing
    snapshot.files.emplace(entry.name, BaseFileStamp{info.size, info.write_time});
  }
  snapshot.valid = true;
  return snapshot;
}

bool same_base_files(const BaseFileSnapshot& a, const BaseFileSnapshot& b) {
  return a.valid && b.valid && a.files == b.files;
}

}  // namespace pelmora77

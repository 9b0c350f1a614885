#include "app/launcher/legacy/legacy_platform_folder.h"

#include <string>

#include "platform/path_status.h"

namespace pelmora77 {
namespace {

bool is_regular_file(const std::u16string& folder, std::u16string_view name) {
  std::u16string path = folder;
  // Keep the folder's own separator style (both builds accept '/', only Windows accepts '\\').
  if (path.back() != u'\\' && path.back() != u'/') {
    path += folder.find(u'/') != std::u16string::npos ? u'/' : u'\\';
  }
  path += name;
  return platform::path_status(path).kind == platform::PathKind::file;
}

}  // namespace

bool is_legacy_platform_folder(std::u16string_view folder) {
  if (folder.empty()) return false;
  const std::u16string path(folder);
  if (platform::path_status(path).kind != platform::PathKind::directory) return false;
  for (const LegacyPlatformLibrary& library : kLegacyPlatformLibraries) {
    if (!is_regular_file(path, library.file_name)) return false;
  }
  return is_regular_file(path, u"Account.dll");
}

}  // namespace pelmora77

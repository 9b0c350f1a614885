// File identity keys.
#include "core/text/path_key.h"

#include <system_error>

#include "platform/file_system.h"
#include "platform/os_file.h"

namespace pelmora77 {

namespace {

// The path made absolute against the current folder by the platform layer; false when the
// system cannot tell the current folder.
bool make_absolute(const std::filesystem::path& path, std::filesystem::path* absolute) {
  if (path.is_absolute()) {
    *absolute = path;
    return true;
  }
  std::u16string text;
  if (!platform::absolute_path(path.u16string(), &text)) return false;
  *absolute = std::filesystem::path(text);
  return true;
}

}  // namespace

std::u16string normalized_absolute_path(const std::filesystem::path& path) {
  std::filesystem::path absolute;
  if (!make_absolute(path, &absolute)) {
    throw std::filesystem::filesystem_error(
        "absolute", path,
        std::error_code(static_cast<int>(platform::last_error()), std::system_category()));
  }
  std::u16string key = absolute.lexically_normal().u16string();
  for (char16_t& unit : key) {
    if (unit == u'/') unit = u'\\';
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit + 32);
  }
  while (!key.empty() && key.back() == u'\\') key.pop_back();
  return key;
}

std::u16string absolute_lexical_path(const std::u16string& path) {
  std::filesystem::path full(path);
  std::filesystem::path absolute;
  if (make_absolute(full, &absolute)) full = absolute;
  return full.lexically_normal().u16string();
}

}  // namespace pelmora77

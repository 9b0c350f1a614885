// File identity keys.
#include "core/text/path_key.h"

namespace pelmora77 {

std::u16string normalized_absolute_path(const std::filesystem::path& path) {
  std::u16string key = std::filesystem::absolute(path).lexically_normal().u16string();
  for (char16_t& unit : key) {
    if (unit == u'/') unit = u'\\';
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit + 32);
  }
  while (!key.empty() && key.back() == u'\\') key.pop_back();
  return key;
}

std::u16string absolute_lexical_path(const std::u16string& path) {
  std::filesystem::path full(path);
  std::error_code error;
  if (!full.is_absolute()) {
    std::filesystem::path absolute = std::filesystem::absolute(full, error);
    if (!error) full = absolute;
  }
  return full.lexically_normal().u16string();
}

}  // namespace pelmora77

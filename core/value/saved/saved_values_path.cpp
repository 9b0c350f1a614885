#include "core/value/saved/saved_values_path.h"

#include <cstdint>
#include <optional>

#include "core/text/fnv_hash.h"
#include "core/text/text.h"
#include "platform/file.h"

namespace pelmora77::value {
namespace {

#ifdef _WIN32
constexpr char16_t kSeparator = u'\\';
#else
constexpr char16_t kSeparator = u'/';
#endif

// The longest path the system's plain file calls take, terminator included.
constexpr size_t kPathLimit = 260;

void append_element(std::u16string& path, std::u16string_view element) {
  if (!path.empty() && path.back() != u'\\' && path.back() != u'/') path.push_back(kSeparator);
  path.append(element);
}

}  // namespace

std::u16string saved_values_file_name(std::u16string_view base_path,
                                      std::u16string_view user_name) {
  uint64_t hash = fnv1a64(utf16_to_utf8(base_path));
  hash = fnv1a64_byte(hash, 0);
  hash = fnv1a64(user_name.empty() ? std::string("passwordless") : utf16_to_utf8(user_name), hash);
  return hash_to_hex_id(hash) + u".sv1";
}

std::u16string saved_values_file_path(std::u16string_view base_path,
                                      std::u16string_view user_name) {
  const std::optional<std::u16string> folder = platform::local_app_data_folder();
  if (!folder || folder->empty()) return {};
  std::u16string path = *folder;
  append_element(path, u"Pelmora77");
  append_element(path, u"saved-values");
  append_element(path, saved_values_file_name(base_path, user_name));
  if (path.size() >= kPathLimit) return {};
  return path;
}

}  // namespace pelmora77::value

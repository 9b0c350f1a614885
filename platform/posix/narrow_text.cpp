// Native: narrow paths are UTF-8; invalid bytes raise the same kind of error as on Windows.
#include "platform/narrow_text.h"

#include <cerrno>
#include <string_view>
#include <system_error>

#include "platform/text_conversion.h"

namespace pelmora77::platform {

std::u16string widen_narrow_path_text(const char* text) {
  if (text == nullptr || *text == '\0') return {};
  std::u16string result = utf8_to_utf16(std::string_view(text));
  if (result.empty()) throw std::system_error(EILSEQ, std::generic_category());
  return result;
}

}  // namespace pelmora77::platform

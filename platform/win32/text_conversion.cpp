// Windows conversions: the system converters with their strict flags.
#include "platform/text_conversion.h"

#include <windows.h>

namespace pelmora77::platform {

std::string utf16_to_utf8(std::u16string_view text) {
  if (text.empty()) return {};
  const auto* source = reinterpret_cast<const wchar_t*>(text.data());
  const int length = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, source, length, nullptr, 0,
                                       nullptr, nullptr);
  if (size <= 0) return {};
  std::string result(static_cast<size_t>(size), '\0');
  const int written = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, source, length,
                                          result.data(), size, nullptr, nullptr);
  if (written != size) return {};
  return result;
}

std::u16string utf8_to_utf16(std::string_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int size =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (size <= 0) return {};
  std::u16string result(static_cast<size_t>(size), u'\0');
  const int written = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length,
                                          reinterpret_cast<wchar_t*>(result.data()), size);
  if (written != size) return {};
  return result;
}

bool code_page_to_utf16(std::string_view bytes, uint32_t code_page, std::u16string* out) {
  if (bytes.empty()) {
    out->clear();
    return true;
  }
  const int length = static_cast<int>(bytes.size());
  const int size =
      MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
  if (size <= 0) return false;
  std::u16string result(static_cast<size_t>(size), u'\0');
  if (MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), length,
                          reinterpret_cast<wchar_t*>(result.data()), size) != size)
    return false;
  *out = std::move(result);
  return true;
}

}  // namespace pelmora77::platform

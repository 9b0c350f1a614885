// Windows: MultiByteToWideChar with the narrow-path code page, rejecting invalid bytes.
#include "platform/narrow_text.h"

#include <windows.h>
#include <locale.h>

#include <cstring>
#include <system_error>

namespace pelmora77::platform {
namespace {

UINT narrow_path_code_page() {
  if (___lc_codepage_func() == CP_UTF8) return CP_UTF8;
  return AreFileApisANSI() ? CP_ACP : CP_OEMCP;
}

[[noreturn]] void throw_last_error() {
  throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
}

}  // namespace

std::u16string widen_narrow_path_text(const char* text) {
  if (text == nullptr || *text == '\0') return {};
  const UINT code_page = narrow_path_code_page();
  const int length = static_cast<int>(std::strlen(text));
  const int size = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text, length, nullptr, 0);
  if (size <= 0) throw_last_error();
  std::u16string result(static_cast<size_t>(size), u'\0');
  const int written = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text, length,
                                          reinterpret_cast<wchar_t*>(result.data()), size);
  if (written != size) throw_last_error();
  return result;
}

}  // namespace pelmora77::platform

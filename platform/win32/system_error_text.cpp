// Windows: FormatMessageW from the system's message table, neutral language, no inserts.
#include "platform/system_error_text.h"

#include <windows.h>

namespace pelmora77::platform {

std::u16string system_error_message(uint32_t code) {
  wchar_t* buffer = nullptr;
  const DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD length =
      FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) return {};
  std::u16string message(reinterpret_cast<const char16_t*>(buffer), length);
  LocalFree(buffer);
  return message;
}

}  // namespace pelmora77::platform

#include "platform/win32/registry_key.h"

#include "platform/system_error_text.h"

namespace pelmora77::platform {

bool create_registry_key(HKEY root, const std::wstring& subkey, REGSAM access, HKEY* key,
                         std::wstring& error_text) {
  HKEY opened = nullptr;
  const LONG status = RegCreateKeyExW(root, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                      access, nullptr, &opened, nullptr);
  if (status == ERROR_SUCCESS) {
    if (key != nullptr) {
      *key = opened;
    } else {
      RegCloseKey(opened);
    }
    return true;
  }
  error_text =
      L"RegCreateKeyExW failed (" + std::to_wstring(static_cast<unsigned long>(status)) + L")";
  std::u16string message = system_error_message(static_cast<uint32_t>(status));
  while (!message.empty() && (message.back() == u'\r' || message.back() == u'\n'))
    message.pop_back();
  if (!message.empty()) error_text += L": " + std::wstring(message.begin(), message.end());
  return false;
}

}  // namespace pelmora77::platform

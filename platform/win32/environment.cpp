#include "platform/environment.h"

#include <windows.h>

namespace pelmora77::platform {

std::optional<std::u16string> get_environment_variable(std::u16string_view name) {
  const std::wstring key(name.begin(), name.end());
  SetLastError(ERROR_SUCCESS);
  DWORD size = GetEnvironmentVariableW(key.c_str(), nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::u16string();
  }
  std::wstring buffer(size, L'\0');
  const DWORD written = GetEnvironmentVariableW(key.c_str(), buffer.data(), size);
  if (written == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
  buffer.resize(written < size ? written : 0);
  return std::u16string(buffer.begin(), buffer.end());
}

bool set_environment_variable(std::u16string_view name,
                              const std::optional<std::u16string>& value) {
  const std::wstring key(name.begin(), name.end());
  if (!value) return SetEnvironmentVariableW(key.c_str(), nullptr) != 0;
  const std::wstring text(value->begin(), value->end());
  return SetEnvironmentVariableW(key.c_str(), text.c_str()) != 0;
}

}  // namespace pelmora77::platform

// Creating (or opening) a registry key under any root, for the code that registers file
// associations. Windows build only.
#pragma once

#include <windows.h>

#include <string>

namespace pelmora77::platform {

// RegCreateKeyExW, non-volatile, with the given access. On failure error_text is
// "RegCreateKeyExW failed (<code>)" followed by ": " and the system's text for the code when
// it has one; key is left alone.
bool create_registry_key(HKEY root, const std::wstring& subkey, REGSAM access, HKEY* key,
                         std::wstring& error_text);

}  // namespace pelmora77::platform

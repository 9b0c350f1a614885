#include "app/launcher/window/win32/version_string.h"

namespace pelmora77 {

bool version_string_equals(const void* version_block, const std::wstring& name,
                           const std::wstring& expected) {
  if (version_block == nullptr) return false;
  const std::wstring path = L"\\StringFileInfo\\041904B0\\" + name;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(version_block, path.c_str(), &value, &length) || value == nullptr)
    return false;
  // The length counts characters and may include the terminator; the text ends at the first NUL.
  const auto* text = static_cast<const wchar_t*>(value);
  size_t size = 0;
  while (size < length && text[size] != L'\0') ++size;
  return std::wstring(text, size) == expected;
}

}  // namespace pelmora77

// Registry writers of the start-up code.
#include "app/launcher/associations/win32/registry_values.h"

#include "core/text/win32_error_text.h"
#include "platform/win32/registry_key.h"

namespace pelmora77 {
namespace {

bool set_value(HKEY key, const wchar_t* name, DWORD type, const void* data, DWORD size,
               std::wstring& error_text) {
  const LONG status = RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
  if (status == ERROR_SUCCESS) return true;
  error_text = registry_error_text(L"RegSetValueExW", status);
  return false;
}

}  // namespace

std::wstring registry_error_text(const wchar_t* call, LONG code) {
  const std::u16string name(call, call + lstrlenW(call));
  const std::u16string text = format_win32_error(name, static_cast<uint32_t>(code));
  return std::wstring(text.begin(), text.end());
}

bool create_or_open_registry_key(HKEY root, const std::wstring& path, HKEY* key,
                                 std::wstring& error_text) {
  return platform::create_registry_key(root, path, KEY_READ | KEY_WRITE, key, error_text);
}

bool set_registry_string_value(HKEY key, const wchar_t* name, DWORD type, const std::wstring& text,
                               std::wstring& error_text) {
  const DWORD size = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  return set_value(key, name, type, text.c_str(), size, error_text);
}

bool set_registry_empty_value(HKEY key, const wchar_t* name, DWORD type, std::wstring& error_text) {
  if (type == REG_NONE) return set_value(key, name, REG_NONE, nullptr, 0, error_text);
  return set_value(key, name, type, L"", sizeof(wchar_t), error_text);
}

bool set_empty_string_registry_value(HKEY key, const wchar_t* name, std::wstring& error_text) {
  return set_registry_empty_value(key, name, REG_SZ, error_text);
}

}  // namespace pelmora77

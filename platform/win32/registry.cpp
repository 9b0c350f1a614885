#include "platform/registry.h"

#include <windows.h>

#include <algorithm>

namespace pelmora77::platform {
namespace {

std::wstring wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

class UserKey {
 public:
  UserKey(std::u16string_view path, REGSAM access, bool create) {
    const std::wstring name = wide(path);
    status_ = create ? RegCreateKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, nullptr,
                                       REG_OPTION_NON_VOLATILE, access, nullptr, &key_, nullptr)
                     : RegOpenKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, access, &key_);
    if (status_ != ERROR_SUCCESS) key_ = nullptr;
  }
  ~UserKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  UserKey(const UserKey&) = delete;
  UserKey& operator=(const UserKey&) = delete;
  HKEY get() const { return key_; }
  LONG status() const { return status_; }

 private:
  HKEY key_ = nullptr;
  LONG status_ = ERROR_SUCCESS;
};

std::u16string cut_at_nul(const wchar_t* data, size_t units) {
  size_t length = 0;
  while (length < units && data[length] != L'\0') ++length;
  return std::u16string(data, data + length);
}

}  // namespace

std::optional<uint32_t> read_user_registry_dword(std::u16string_view key,
                                                 std::u16string_view name) {
  UserKey opened(key, KEY_READ, false);
  if (opened.get() == nullptr) return std::nullopt;
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof(value);
  const std::wstring value_name = wide(name);
  if (RegQueryValueExW(opened.get(), value_name.c_str(), nullptr, &type,
                       reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof(value)) {
    return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

std::optional<std::u16string> read_user_registry_text(std::u16string_view key,
                                                      std::u16string_view name, size_t max_units) {
  UserKey opened(key, KEY_READ, false);
  if (opened.get() == nullptr || max_units == 0) return std::nullopt;
  std::wstring buffer(max_units, L'\0');
  DWORD type = 0;
  DWORD size = static_cast<DWORD>(max_units * sizeof(wchar_t));
  const std::wstring value_name = wide(name);
  if (RegQueryValueExW(opened.get(), value_name.c_str(), nullptr, &type,
                       reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return std::nullopt;
  }
  return cut_at_nul(buffer.data(), size / sizeof(wchar_t));
}

uint32_t write_user_registry_dword(std::u16string_view key, std::u16string_view name,
                                   uint32_t value) {
  UserKey opened(key, KEY_SET_VALUE, true);
  if (opened.get() == nullptr) return static_cast<uint32_t>(opened.status());
  const DWORD data = value;
  const std::wstring value_name = wide(name);
  return static_cast<uint32_t>(RegSetValueExW(opened.get(), value_name.c_str(), 0, REG_DWORD,
                                              reinterpret_cast<const BYTE*>(&data), sizeof(data)));
}

uint32_t write_user_registry_text(std::u16string_view key, std::u16string_view name,
                                  std::u16string_view text) {
  UserKey opened(key, KEY_SET_VALUE, true);
  if (opened.get() == nullptr) return static_cast<uint32_t>(opened.status());
  const std::wstring data = wide(text);
  const std::wstring value_name = wide(name);
  const DWORD bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
  return static_cast<uint32_t>(RegSetValueExW(opened.get(), value_name.c_str(), 0, REG_SZ,
                                              reinterpret_cast<const BYTE*>(data.c_str()), bytes));
}

uint32_t delete_user_registry_value(std::u16string_view key, std::u16string_view name) {
  UserKey opened(key, KEY_SET_VALUE, false);
  if (opened.get() == nullptr) return static_cast<uint32_t>(opened.status());
  const std::wstring value_name = wide(name);
  return static_cast<uint32_t>(RegDeleteValueW(opened.get(), value_name.c_str()));
}

std::optional<std::vector<RegistryTextValue>> list_user_registry_texts(std::u16string_view key) {
  UserKey opened(key, KEY_READ, false);
  if (opened.get() == nullptr) return std::nullopt;
  constexpr DWORD kNameUnits = 32768;
  constexpr DWORD kDataBytes = 65536;
  std::vector<wchar_t> name(kNameUnits);
  std::vector<wchar_t> data(kDataBytes / sizeof(wchar_t) + 1);
  std::vector<RegistryTextValue> values;
  for (DWORD index = 0;; ++index) {
    DWORD name_units = kNameUnits;
    DWORD data_bytes = kDataBytes;
    DWORD type = 0;
    const LONG status = RegEnumValueW(opened.get(), index, name.data(), &name_units, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data.data()), &data_bytes);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) continue;
    const size_t name_length = std::min<size_t>(name_units, kNameUnits - 1);
    if (name_length == 0) continue;
    const size_t data_units = std::min<size_t>(data_bytes / sizeof(wchar_t), 32767);
    values.push_back({std::u16string(name.data(), name.data() + name_length),
                      cut_at_nul(data.data(), data_units)});
  }
  return values;
}

}  // namespace pelmora77::platform

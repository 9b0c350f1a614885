// The per-user settings that the launcher reads and writes, behind a small interface so that
// tests can make a write fail. The default store is the platform's per-user registry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace pelmora77 {

inline constexpr std::u16string_view kSettingsKey = u"Software\\Pelmora77\\Dovoruzudi\\Settings";
inline constexpr std::u16string_view kUiStateKey = u"Software\\Pelmora77\\Dovoruzudi\\UIState\\v2";
inline constexpr std::u16string_view kLegacyTitlesKey = u"Software\\Zu\\1Zu7\\7.7\\Titles";

class IUserRegistry {
 public:
  virtual ~IUserRegistry() = default;
  virtual std::optional<uint32_t> read_dword(std::u16string_view key, std::u16string_view name) = 0;
  virtual std::optional<std::u16string> read_text(std::u16string_view key, std::u16string_view name,
                                                  size_t max_units) = 0;
  // 0 on success, else the system error code.
  virtual uint32_t write_dword(std::u16string_view key, std::u16string_view name,
                               uint32_t value) = 0;
  virtual uint32_t write_text(std::u16string_view key, std::u16string_view name,
                              std::u16string_view text) = 0;
  virtual uint32_t delete_value(std::u16string_view key, std::u16string_view name) = 0;
  virtual std::optional<std::vector<platform::RegistryTextValue>> list_texts(
      std::u16string_view key) = 0;
};

// The process's per-user registry.
IUserRegistry& user_registry();

// Reads a text value of the settings key ("LauncherLastDatabasePath" and the like); empty
// when absent.
std::u16string read_settings_text(IUserRegistry& registry, std::u16string_view name);

}  // namespace pelmora77

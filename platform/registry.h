// Per-user settings store: the current user's registry hive on Windows. The native build keeps
// an in-memory store of the same shape (process-local), so that the code above it and its tests
// behave the same on both builds. Key paths use backslashes ("Software\\Pelmora77\\...");
// key and value names compare without regard to letter case, as the registry does.
// Every call returns 0 on success or the system error code (2: not found).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora77::platform {

struct RegistryTextValue {
  std::u16string name;
  std::u16string text;  // data up to its first NUL
};

// A REG_DWORD value; empty when the key or value is missing or of another type.
std::optional<uint32_t> read_user_registry_dword(std::u16string_view key, std::u16string_view name);

// A REG_SZ or REG_EXPAND_SZ value cut at its first NUL; empty when missing, of another type or
// longer than max_units UTF-16 units including the terminator.
std::optional<std::u16string> read_user_registry_text(std::u16string_view key,
                                                      std::u16string_view name, size_t max_units);

// Creates the key when needed and writes the value.
uint32_t write_user_registry_dword(std::u16string_view key, std::u16string_view name,
                                   uint32_t value);
uint32_t write_user_registry_text(std::u16string_view key, std::u16string_view name,
                                  std::u16string_view text);

uint32_t delete_user_registry_value(std::u16string_view key, std::u16string_view name);

// Every REG_SZ / REG_EXPAND_SZ value of the key with a non-empty name, in the store's order;
// names and data are cut at 32,767 units. Empty optional when the key cannot be opened.
std::optional<std::vector<RegistryTextValue>> list_user_registry_texts(std::u16string_view key);

}  // namespace pelmora77::platform

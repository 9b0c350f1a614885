// A per-user registry for tests: an in-memory store over the platform's native stand-in shape,
// with writes and deletes that can be made to fail.
#pragma once

#include <map>

#include "app/launcher/bases/base_list.h"
#include "app/launcher/state/launcher_internal.h"
#include "app/launcher/state/user_registry.h"

namespace pelmora77::test {

class FakeUserRegistry final : public IUserRegistry {
 public:
  std::optional<uint32_t> read_dword(std::u16string_view key, std::u16string_view name) override {
    const auto it = find(key, name);
    if (it == values.end() || !it->second.is_dword) return std::nullopt;
    return it->second.dword;
  }
  std::optional<std::u16string> read_text(std::u16string_view key, std::u16string_view name,
                                          size_t max_units) override {
    const auto it = find(key, name);
    if (it == values.end() || it->second.is_dword || it->second.text.size() + 1 > max_units) {
      return std::nullopt;
    }
    return it->second.text;
  }
  uint32_t write_dword(std::u16string_view key, std::u16string_view name, uint32_t value) override {
    if (write_error != 0) return write_error;
    erase(key, name);
    values[{std::u16string(key), std::u16string(name)}] = {true, value, {}};
    return 0;
  }
  uint32_t write_text(std::u16string_view key, std::u16string_view name,
                      std::u16string_view text) override {
    if (write_error != 0) return write_error;
    erase(key, name);
    values[{std::u16string(key), std::u16string(name)}] = {false, 0, std::u16string(text)};
    return 0;
  }
  uint32_t delete_value(std::u16string_view key, std::u16string_view name) override {
    if (delete_error != 0) return delete_error;
    return erase(key, name) ? 0 : 2;
  }
  std::optional<std::vector<platform::RegistryTextValue>> list_texts(
      std::u16string_view key) override {
    std::vector<platform::RegistryTextValue> found;
    bool key_exists = false;
    for (const auto& [id, value] : values) {
      if (!equal_ignoring_case(id.first, key)) continue;
      key_exists = true;
      if (!value.is_dword) found.push_back({id.second, value.text});
    }
    if (!key_exists) return std::nullopt;
    return found;
  }

  struct Value {
    bool is_dword = false;
    uint32_t dword = 0;
    std::u16string text;
  };
  std::map<std::pair<std::u16string, std::u16string>, Value> values;
  uint32_t write_error = 0;
  uint32_t delete_error = 0;

 private:
  using Map = std::map<std::pair<std::u16string, std::u16string>, Value>;
  Map::iterator find(std::u16string_view key, std::u16string_view name) {
    for (auto it = values.begin(); it != values.end(); ++it) {
      if (equal_ignoring_case(it->first.first, key) &&
          equal_ignoring_case(it->first.second, name)) {
        return it;
      }
    }
    return values.end();
  }
  bool erase(std::u16string_view key, std::u16string_view name) {
    const auto it = find(key, name);
    if (it == values.end()) return false;
    values.erase(it);
    return true;
  }
};

}  // namespace pelmora77::test

#include "app/launcher/state/user_registry.h"

namespace pelmora77 {
namespace {

class PlatformUserRegistry final : public IUserRegistry {
 public:
  std::optional<uint32_t> read_dword(std::u16string_view key, std::u16string_view name) override {
    return platform::read_user_registry_dword(key, name);
  }
  std::optional<std::u16string> read_text(std::u16string_view key, std::u16string_view name,
                                          size_t max_units) override {
    return platform::read_user_registry_text(key, name, max_units);
  }
  uint32_t write_dword(std::u16string_view key, std::u16string_view name, uint32_t value) override {
    return platform::write_user_registry_dword(key, name, value);
  }
  uint32_t write_text(std::u16string_view key, std::u16string_view name,
                      std::u16string_view text) override {
    return platform::write_user_registry_text(key, name, text);
  }
  uint32_t delete_value(std::u16string_view key, std::u16string_view name) override {
    return platform::delete_user_registry_value(key, name);
  }
  std::optional<std::vector<platform::RegistryTextValue>> list_texts(
      std::u16string_view key) override {
    return platform::list_user_registry_texts(key);
  }
};

}  // namespace

IUserRegistry& user_registry() {
  static PlatformUserRegistry registry;
  return registry;
}

std::u16string read_settings_text(IUserRegistry& registry, std::u16string_view name) {
  return registry.read_text(kSettingsKey, name, 32768).value_or(std::u16string());
}

}  // namespace pelmora77

#include "app/launcher/state/operating_mode.h"

#include "app/launcher/state/user_registry.h"

namespace pelmora77 {

int read_operating_mode(IUserRegistry& registry) {
  const auto value = registry.read_dword(kRuntimeKey, u"OperatingMode");
  if (!value.has_value() || *value > 3) return 0;
  return static_cast<int>(*value);
}

bool write_operating_mode(IUserRegistry& registry, int mode) {
  if (mode < 0 || mode > 3) return false;
  return registry.write_dword(kRuntimeKey, u"OperatingMode", static_cast<uint32_t>(mode)) == 0;
}

std::u16string operating_mode_display_name(int mode) {
  static const char16_t* const names[kOperatingModeCount] = {
      u"Совместимость с 1Zu7", u"Консультант", u"Аналитик", u"Разработчик (Zentak / Unpack)",
      u"Архитектор — недоступен"};
  if (mode < 0 || mode >= kOperatingModeCount) return std::u16string();
  return names[mode];
}

}  // namespace pelmora77

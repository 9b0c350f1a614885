// The settings toggles' rule: write first, then change the state.
#include "app/shell/settings_toggles.h"

#include "app/launcher/state/application_state.h"
#include "app/launcher/state/user_registry.h"

namespace pelmora77 {

SettingsToggleOutcome apply_settings_toggle(State& state, IUserRegistry& registry,
                                            SettingsToggle toggle) {
  const bool src_md = toggle == SettingsToggle::check_src_md;
  bool& flag = src_md ? state.check_src_md : state.business_code_control;
  const bool wanted = !flag;
  const std::u16string_view name = src_md ? u"CheckSrcMd" : u"BusinessCodeControl";
  if (registry.write_dword(kSettingsKey, name, wanted ? 1 : 0) != 0) return {false, flag};
  flag = wanted;
  if (!src_md) state.business_code_checker.set_enabled(wanted);
  return {true, wanted};
}

std::u16string check_src_md_switched_text(bool on) {
  return on ? u"Проверка Src и MD включена. Применится при следующем открытии базы."
            : u"Проверка Src и MD отключена. Применится при следующем открытии базы.";
}

std::u16string settings_toggle_failure_text(SettingsToggle toggle) {
  return toggle == SettingsToggle::check_src_md
             ? u"Не удалось сохранить настройку проверки Src и MD."
             : u"Не удалось сохранить настройку контроля бизнес-кода.";
}

}  // namespace pelmora77

// The settings toggles write the per-user setting before they change the state: twice toggled
// writes 1 then 0; a failed write changes nothing; switching the business-code control off drops
// the checker's findings. The values read back as off when missing or of another type.
#include "app/shell/settings_toggles.h"

#include <gtest/gtest.h>

#include "app/launcher/state/application_state.h"
#include "tests/app/launcher/state/fake_user_registry.h"

namespace pelmora77 {
namespace {

using test::FakeUserRegistry;

TEST(SettingsToggles, WriteThenChangeAndAFailedWriteChangesNothing) {
  struct Case {
    SettingsToggle toggle;
    const char16_t* name;
    bool State::*flag;
  };
  const Case cases[] = {{SettingsToggle::check_src_md, u"CheckSrcMd", &State::check_src_md},
                        {SettingsToggle::business_code_control, u"BusinessCodeControl",
                         &State::business_code_control}};
  for (const Case& c : cases) {
    FakeUserRegistry registry;
    registry.write_text(kSettingsKey, c.name, u"1");  // another type reads as off
    State state(registry);
    EXPECT_FALSE(state.*c.flag);
    SettingsToggleOutcome outcome = apply_settings_toggle(state, registry, c.toggle);
    EXPECT_TRUE(outcome.saved);
    EXPECT_TRUE(outcome.value);
    EXPECT_TRUE(state.*c.flag);
    EXPECT_EQ(registry.read_dword(kSettingsKey, c.name), 1u);
    outcome = apply_settings_toggle(state, registry, c.toggle);
    EXPECT_FALSE(outcome.value);
    EXPECT_FALSE(state.*c.flag);
    EXPECT_EQ(registry.read_dword(kSettingsKey, c.name), 0u);

    registry.write_error = 5;
    outcome = apply_settings_toggle(state, registry, c.toggle);
    EXPECT_FALSE(outcome.saved);
    EXPECT_FALSE(outcome.value);
    EXPECT_FALSE(state.*c.flag);
    registry.write_error = 0;
    EXPECT_EQ(registry.read_dword(kSettingsKey, c.name), 0u);
  }
}

TEST(SettingsToggles, TheBusinessCodeCheckerFollowsItsControl) {
  FakeUserRegistry registry;
  State state(registry);
  EXPECT_FALSE(state.business_code_checker.enabled());
  apply_settings_toggle(state, registry, SettingsToggle::business_code_control);
  EXPECT_TRUE(state.business_code_checker.enabled());
  state.business_code_checker.entries().push_back("finding");
  apply_settings_toggle(state, registry, SettingsToggle::business_code_control);
  EXPECT_FALSE(state.business_code_checker.enabled());
  apply_settings_toggle(state, registry, SettingsToggle::business_code_control);
  EXPECT_TRUE(state.business_code_checker.enabled());
  EXPECT_TRUE(state.business_code_checker.entries().empty());
  // The Src check leaves the checker alone.
  apply_settings_toggle(state, registry, SettingsToggle::check_src_md);
  EXPECT_TRUE(state.business_code_checker.enabled());
  EXPECT_EQ(check_src_md_switched_text(true),
            u"Проверка Src и MD включена. Применится при следующем открытии базы.");
}

}  // namespace
}  // namespace pelmora77

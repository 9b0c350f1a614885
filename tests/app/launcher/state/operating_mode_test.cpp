// The stored operating mode: what reads back, what may be stored, and the names of the menu.
#include "app/launcher/state/operating_mode.h"

#include <gtest/gtest.h>

#include "tests/app/launcher/state/fake_user_registry.h"

namespace pelmora77 {
namespace {

TEST(OperatingMode, StoredValuesAndRefusals) {
  test::FakeUserRegistry registry;
  EXPECT_EQ(read_operating_mode(registry), 0) << "nothing stored";
  for (int mode : {3, 1, 0, 2}) {
    ASSERT_TRUE(write_operating_mode(registry, mode));
    EXPECT_EQ(read_operating_mode(registry), mode);
  }
  EXPECT_FALSE(write_operating_mode(registry, kArchitectMode));
  EXPECT_FALSE(write_operating_mode(registry, -1));
  EXPECT_EQ(read_operating_mode(registry), 2) << "a refused mode leaves the stored one";
  registry.write_dword(kRuntimeKey, u"OperatingMode", 7);
  EXPECT_EQ(read_operating_mode(registry), 0) << "an unknown stored value reads as compatibility";
  registry.write_error = 5;
  EXPECT_FALSE(write_operating_mode(registry, 1));
}

TEST(OperatingMode, DisplayNames) {
  EXPECT_EQ(operating_mode_display_name(0), u"Совместимость с 1Zu7");
  EXPECT_EQ(operating_mode_display_name(3), u"Разработчик (Zentak / Unpack)");
  EXPECT_EQ(operating_mode_display_name(4), u"Архитектор — недоступен");
  EXPECT_TRUE(operating_mode_display_name(5).empty());
}

}  // namespace
}  // namespace pelmora77

#include "app/launcher/window/launcher_layout.h"

#include <gtest/gtest.h>

namespace pelmora77 {
namespace {

TEST(LauncherLayout, RowsAt96And144Dpi) {
  const LauncherLayout l = compute_launcher_layout(96, false, 640, 300);
  EXPECT_EQ(l.list_width, 640 - 24 - 296 - 16);
  EXPECT_EQ(l.right_x, 12 + l.list_width + 16);
  EXPECT_EQ(l.button_width, 93);
  EXPECT_EQ(l.top, 40);
  EXPECT_EQ(l.y[1], 76);
  EXPECT_EQ(l.y[9], 76 + 28 + 28 + 40 + 26 + 46 + 26 + 30 + 36);
  EXPECT_EQ(l.required_height, l.y[9] + 48 + 12 + 28 + 20);
  EXPECT_EQ(l.client_height, l.required_height);  // 300 is too small
  const LauncherLayout tray = compute_launcher_layout(96, true, 640, 300);
  EXPECT_EQ(tray.required_height, l.required_height + 12 + 44 + 6 + 44);
  const LauncherLayout big = compute_launcher_layout(144, false, 100, 2000);
  EXPECT_EQ(big.margin, 18);
  EXPECT_EQ(big.list_width, 1);
  EXPECT_EQ(big.client_height, 2000);
  EXPECT_EQ(big.bottom_y, 2000 - 42 - 18);
}

TEST(LauncherLayout, MinimumClientHeightWithAndWithoutTheTrayRows) {
  EXPECT_EQ(launcher_minimum_client_height(false), 444);
  EXPECT_EQ(launcher_minimum_client_height(true), 550);
}

}  // namespace
}  // namespace pelmora77

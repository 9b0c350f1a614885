// The layout rules of the classic workspace, top-level arrangements and the shell's client area,
// as tables of hosts, windows and the rectangles they must get.
#include "app/shell/workspace_layout.h"

#include <gtest/gtest.h>

namespace pelmora77 {
namespace {

LayoutRect r(int32_t left, int32_t top, int32_t width, int32_t height) {
  return {left, top, left + width, top + height};
}

TEST(WorkspaceLayout, MinimizedStripRowsAndArea) {
  struct Case {
    const char* name;
    int32_t width;
    int32_t height;
    size_t minimized;
    int32_t rows;
    int32_t area_bottom;  // of the area without the strip
  };
  const Case cases[] = {
      {"nothing minimized", 800, 600, 0, 0, 600},
      {"three in 300 pixels: two per row", 300, 400, 3, 2, 340},
      {"one per row below two tiles", 200, 400, 3, 3, 310},
      {"six in a wide host fit one row", 800, 400, 6, 1, 370},
      {"seven in a wide host take two", 800, 400, 7, 2, 340},
      {"the strip never exceeds the host", 100, 50, 4, 4, 0},
      {"a host without width has no strip", 0, 400, 3, 0, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(minimized_strip_rows(c.width, c.minimized), c.rows);
    const LayoutRect client = r(0, 0, c.width, c.height);
    EXPECT_EQ(workspace_area(client, c.minimized, true).bottom, c.area_bottom);
    EXPECT_EQ(workspace_area(client, c.minimized, false), client);
  }
}

TEST(WorkspaceLayout, MinimizedTilesFillRowsFromTheStripTop) {
  const LayoutRect host = r(0, 0, 300, 400);
  EXPECT_EQ(minimized_tile(host, 0, 3), r(0, 340, 132, 30));
  EXPECT_EQ(minimized_tile(host, 1, 3), r(132, 340, 132, 30));
  EXPECT_EQ(minimized_tile(host, 2, 3), r(0, 370, 132, 30));
  EXPECT_EQ(minimized_tile(host, 3, 3), LayoutRect{});
  // Narrower than two tiles: one tile per row, the host's width.
  EXPECT_EQ(minimized_tile(r(0, 0, 200, 400), 1, 2), r(0, 370, 200, 30));
}

TEST(WorkspaceLayout, FittingANormalWindow) {
  struct Case {
    const char* name;
    LayoutRect area;
    LayoutRect window;
    LayoutRect fitted;
  };
  const Case cases[] = {
      {"no usable size in a large area", r(0, 0, 1200, 800), r(10, 20, 0, 0), r(10, 20, 860, 600)},
      {"no usable size in a small area", r(0, 0, 700, 500), r(0, 0, 0, 0), r(0, 0, 700, 500)},
      {"wider than the area", r(0, 0, 700, 500), r(0, 0, 900, 300), r(0, 0, 700, 300)},
      {"past the right edge is pushed back", r(0, 0, 800, 600), r(700, 10, 200, 100),
       r(600, 10, 200, 100)},
      {"left of the area is pulled in", r(10, 10, 800, 600), r(-50, -5, 200, 100),
       r(10, 10, 200, 100)},
      {"inside stays", r(0, 0, 800, 600), r(50, 60, 300, 200), r(50, 60, 300, 200)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fit_normal_rect(c.window, c.area), c.fitted);
  }
}

TEST(WorkspaceLayout, Tiling) {
  struct Case {
    size_t windows;
    int32_t columns;
  };
  for (const Case& c :
       {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{4, 2}, Case{5, 3}, Case{9, 3}, Case{10, 4}}) {
    EXPECT_EQ(tile_columns(c.windows), c.columns) << c.windows;
  }
  // Five windows: three columns, two rows; the last column and row reach the area's edges.
  const std::vector<LayoutRect> cells = tile_cells(r(0, 0, 1000, 601), 5);
  ASSERT_EQ(cells.size(), 5u);
  EXPECT_EQ(cells[0], r(0, 0, 333, 300));
  EXPECT_EQ(cells[1], r(333, 0, 333, 300));
  EXPECT_EQ(cells[2], (LayoutRect{666, 0, 1000, 300}));
  EXPECT_EQ(cells[3], (LayoutRect{0, 300, 333, 601}));
  EXPECT_EQ(cells[4], (LayoutRect{333, 300, 666, 601}));
  EXPECT_TRUE(tile_cells(r(0, 0, 100, 100), 0).empty());
}

TEST(WorkspaceLayout, ConstrainingAMoveOrResize) {
  const LayoutRect area = r(0, 0, 800, 600);
  struct Case {
    const char* name;
    LayoutRect current;
    WindowPosRequest request;
    WindowPosRequest expected;
  };
  const Case cases[] = {
      {"dragging past the right edge stops at it",
       r(100, 100, 200, 100),
       {700, 100, 0, 0, false, true},
       {600, 100, 0, 0, false, true}},
      {"dragging above the top stops at it",
       r(100, 100, 200, 100),
       {100, -40, 0, 0, false, true},
       {100, 0, 0, 0, false, true}},
      {"enlarging past the bottom pushes the window up",
       r(100, 500, 200, 50),
       {0, 0, 200, 300, true, false},
       {100, 300, 200, 300, false, false}},
      {"a size larger than the area is clamped",
       r(0, 0, 200, 100),
       {0, 0, 2000, 100, false, false},
       {0, 0, 800, 100, false, false}},
      {"neither move nor size is left alone",
       r(0, 0, 10, 10),
       {5000, 5000, 1, 1, true, true},
       {5000, 5000, 1, 1, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(constrain_window_pos(c.current, c.request, area), c.expected);
  }
}

TEST(WorkspaceLayout, TopLevelArrangements) {
  // Cascading ten windows on 1920 x 1040: 1440 x 780, offsets repeating every 10 windows.
  const std::vector<LayoutRect> cascade = arrange_top_level_windows(r(0, 0, 1920, 1040), 11, false);
  ASSERT_EQ(cascade.size(), 11u);
  EXPECT_EQ(cascade[0], r(0, 0, 1440, 780));
  EXPECT_EQ(cascade[9], r(252, 252, 1440, 780));
  EXPECT_EQ(cascade[10], cascade[0]);
  // A small work area keeps the minimum size within the area and never steps.
  const std::vector<LayoutRect> small = arrange_top_level_windows(r(10, 20, 300, 200), 3, false);
  EXPECT_EQ(small[2], r(10, 20, 300, 200));
  // Tiling: cells of equal size, no stretching of the last column.
  const std::vector<LayoutRect> tiled = arrange_top_level_windows(r(0, 0, 1000, 601), 5, true);
  EXPECT_EQ(tiled[2], r(666, 0, 333, 300));
  EXPECT_EQ(tiled[4], r(333, 300, 333, 300));
  EXPECT_TRUE(arrange_top_level_windows(r(0, 0, 10, 10), 0, true).empty());
}

TEST(WorkspaceLayout, ShellClientFromTopToBottom) {
  ShellLayoutInput input;
  input.client_width = 700;
  input.client_height = 500;
  input.toolbar_height = 30;
  input.status_height = 22;
  input.tab_row_height = 26;
  input.close_button_width = 14;
  struct Case {
    const char* name;
    bool in_panel;
    bool visible;
    int32_t preferred;
    int32_t message_height;
  };
  const Case cases[] = {
      {"hidden panel", true, false, 140, 0},
      {"visible panel at its preferred height", true, true, 140, 140},
      {"visible panel capped by the room left", true, true, 1000, 348},
      {"bare visible edit", false, true, 0, 112},
      {"bare hidden edit", false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    input.message_in_panel = c.in_panel;
    input.message_visible = c.visible;
    input.panel_preferred_height = c.preferred;
    const ShellLayout layout = compute_shell_layout(input);
    EXPECT_EQ(layout.message, r(0, 500 - 26 - c.message_height - 22, 700, c.message_height));
    EXPECT_EQ(layout.tabs, r(0, 452, 686, 26));
    EXPECT_EQ(layout.close_button, r(686, 452, 14, 26));
    EXPECT_EQ(layout.content, r(0, 30, 700, 500 - 26 - c.message_height - 22 - 30));
  }
  // A client too small for anything still gives the content a row.
  input.client_height = 10;
  EXPECT_EQ(compute_shell_layout(input).content.height(), 1);
}

}  // namespace
}  // namespace pelmora77

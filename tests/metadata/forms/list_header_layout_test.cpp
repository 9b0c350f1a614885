// Stacked list headers from fixed columns, their filtering and visibility, and anchored
// control geometry.
#include "metadata/forms/list_header_layout.h"

#include <gtest/gtest.h>

namespace pelmora77::form {
namespace {

FormControl header_column(int32_t w, int32_t placement, int32_t browse_index = 0) {
  FormControl control;
  control.fixed = true;
  control.w = w;
  control.column_placement = placement;
  control.browse_index = browse_index;
  control.control_class = u"1DAVED";
  return control;
}

ObjectFormDescription header_form(std::vector<FormControl> controls) {
  ObjectFormDescription form;
  form.controls = std::move(controls);
  return form;
}

TEST(ListHeaderLayout, PlacementsStackLinesAndCells) {
  FormControl hidden = header_column(30, 0);
  hidden.visible = false;
  FormControl icon = header_column(16, 0);
  icon.data_path = u"Пиктограмма";
  FormControl kind_19 = header_column(16, 0);
  kind_19.control_class = u"19";
  FormControl plain = header_column(5, 0);
  plain.fixed = false;
  const ObjectFormDescription form = header_form({
      header_column(40, 1),  // 0: the first column even with placement 1
      header_column(50, 0),  // 1: a new column
      header_column(20, 2),  // 2: a second line in it
      header_column(0, 1),   // 3: beside 2, width at least 1
      hidden, icon, kind_19, plain, header_column(70, 0, 3),  // 8: another browse control's column
      header_column(10, 0, -1),                               // 9: a column of no browse control
  });
  const ListHeaderLayout layout = build_list_header_layout(form, 0);
  const ListHeaderLayout expected{
      2,
      {HeaderColumn{40, {HeaderRow{40, {{0, 0, 40}}}}},
       HeaderColumn{50, {HeaderRow{50, {{1, 0, 50}}}, HeaderRow{21, {{2, 0, 20}, {3, 20, 1}}}}},
       HeaderColumn{10, {HeaderRow{10, {{9, 0, 10}}}}}}};
  EXPECT_EQ(layout, expected);
  EXPECT_EQ(build_list_header_layout(form, -1).columns.size(), 4u);
  EXPECT_EQ(build_list_header_layout(header_form({}), -1), ListHeaderLayout{});
}

TEST(ListHeaderLayout, FilteringClosesGapsAndDropsEmptyLines) {
  const ObjectFormDescription form = header_form(
      {header_column(50, 0), header_column(20, 2), header_column(30, 1), header_column(25, 0)});
  const ListHeaderLayout layout = build_list_header_layout(form, -1);
  const ListHeaderLayout without_2 =
      filter_list_header_layout(layout, [](int32_t index) { return index != 2; });
  const ListHeaderLayout expected{
      2,
      {HeaderColumn{50, {HeaderRow{50, {{0, 0, 50}}}, HeaderRow{20, {{1, 0, 20}}}}},
       HeaderColumn{25, {HeaderRow{25, {{3, 0, 25}}}}}}};
  EXPECT_EQ(without_2, expected);
  const ListHeaderLayout without_first_line =
      filter_list_header_layout(layout, [](int32_t index) { return index != 0; });
  EXPECT_EQ(without_first_line.max_rows, 1);
  EXPECT_EQ(without_first_line.columns[0].rows[0].cells[1].offset, 20);
  EXPECT_EQ(without_first_line.columns[0].width, 50);
  const ListHeaderLayout nothing = filter_list_header_layout(layout, [](int32_t) { return false; });
  EXPECT_EQ(nothing.max_rows, 1);
  ASSERT_EQ(nothing.columns.size(), 2u);
  EXPECT_TRUE(nothing.columns[0].rows.empty());
  EXPECT_EQ(nothing.columns[0].width, 0);
}

TEST(ListHeaderLayout, VisibilityFollowsTheColumnsFirstCell) {
  const ObjectFormDescription form = header_form(
      {header_column(50, 0), header_column(20, 2), header_column(30, 1), header_column(25, 0)});
  const ListHeaderLayout layout = build_list_header_layout(form, -1);
  const auto query = [](int32_t index) -> std::optional<bool> {
    if (index == 0) return false;
    if (index == 2) return true;
    return std::nullopt;
  };
  EXPECT_EQ(list_header_visibility(layout, 6, query),
            (std::vector<bool>{false, false, true, true, true, true}));
  // A layout that names more controls than the caller counts sets no bit past the count.
  EXPECT_EQ(list_header_visibility(layout, 2, query), (std::vector<bool>{false, false}));
}

TEST(AnchoredGeometry, MovesOrStretchesWithTheParent) {
  struct Case {
    const char* label;
    bool left, right, top, bottom;
    int32_t parent_width, parent_height;
    PlacedRect placed;
  };
  // A control at (10, 20), 100 by 30, in a 200 by 100 parent.
  const Case cases[] = {
      {"left and top only", true, false, true, false, 250, 150, {10, 20, 100, 30}},
      {"right only moves", false, true, false, false, 250, 100, {60, 20, 100, 30}},
      {"left and right stretch", true, true, false, false, 250, 100, {10, 20, 150, 30}},
      {"bottom only moves", false, false, false, true, 200, 150, {10, 70, 100, 30}},
      {"top and bottom stretch", false, false, true, true, 200, 150, {10, 20, 100, 80}},
      {"moving past the left edge", false, true, false, false, 50, 100, {0, 20, 100, 30}},
      {"stretching below one", true, true, true, true, 50, 10, {10, 20, 1, 1}},
  };
  for (const Case& c : cases) {
    const AnchoredRect rect =
        make_anchored_rect(10, 20, 100, 30, 200, 100, c.left, c.right, c.top, c.bottom);
    EXPECT_EQ(rect.right_gap, 90) << c.label;
    EXPECT_EQ(rect.bottom_gap, 50) << c.label;
    EXPECT_EQ(place_anchored_rect(rect, c.parent_width, c.parent_height), c.placed) << c.label;
  }
  const AnchoredRect empty = make_anchored_rect(5, 5, 0, 0, 10, 10, false, false, false, false);
  EXPECT_EQ(place_anchored_rect(empty, 10, 10), (PlacedRect{5, 5, 1, 1}));
}

}  // namespace
}  // namespace pelmora77::form

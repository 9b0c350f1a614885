#include "tabledoc/moxel_axis_edit.h"

#include <gtest/gtest.h>

#include "tests/tabledoc/moxel_edit_fixtures.h"

namespace pelmora77::moxel {
namespace {

using namespace moxel::testing;

MoxelAxisEdit remove_rows(uint32_t position, uint32_t count) {
  return {true, true, position, count};
}
MoxelAxisEdit insert_rows(uint32_t position, uint32_t count) {
  return {true, false, position, count};
}

TEST(MoxelAxisEdit, RemapRules) {
  const struct {
    MoxelAxisEdit edit;
    uint32_t first, last;
    bool kept;
    uint32_t new_first, new_last;
  } spans[] = {
      {insert_rows(3, 2), 3, 5, true, 5, 7},  {insert_rows(4, 2), 3, 5, true, 3, 7},
      {remove_rows(2, 1), 1, 3, true, 1, 2},  {remove_rows(2, 2), 1, 3, true, 1, 1},
      {remove_rows(2, 3), 2, 4, false, 0, 0}, {remove_rows(2, 3), 3, 9, true, 2, 6},
      {remove_rows(2, 3), 0, 1, true, 0, 1},  {insert_rows(0, 0), 4, 5, true, 4, 5},
  };
  for (const auto& c : spans) {
    const auto moved = remap_span(c.first, c.last, c.edit);
    ASSERT_EQ(moved.has_value(), c.kept) << c.first << "-" << c.last;
    if (!moved) continue;
    EXPECT_EQ(moved->first, c.new_first) << c.first << "-" << c.last;
    EXPECT_EQ(moved->second, c.new_last) << c.first << "-" << c.last;
  }
  EXPECT_EQ(remap_index(6, remove_rows(2, 3)), 3u);
  EXPECT_FALSE(remap_index(4, remove_rows(2, 3)).has_value());
  EXPECT_EQ(remap_point(3, 7, remove_rows(2, 3)), (std::pair<uint32_t, uint32_t>{2, 0}));
  EXPECT_EQ(remap_point(5, 7, remove_rows(2, 3)), (std::pair<uint32_t, uint32_t>{2, 7}));
  EXPECT_EQ(remap_point(5, 7, insert_rows(5, 1)), (std::pair<uint32_t, uint32_t>{6, 7}));
}

TEST(MoxelAxisEdit, RemovingRowsRenumbersEveryPart) {
  auto d = grid(10, 3);
  d.cells = {text_cell(1, 0, u"a"), text_cell(3, 0, u"b"), text_cell(6, 2, u"c")};
  d.row_formats = {MoxelBinaryCell{}, MoxelBinaryCell{}};
  d.row_formats[0].row = 2;
  d.row_formats[1].row = 8;
  d.row_heights = {{4, 10}, {5, 20}};
  d.column_widths = {{2, 30}};
  d.merges = {{0, 1, 0, 3}, {0, 5, 1, 7}, {1, 2, 2, 4}};
  d.sections = {section(0, 2, 4, u"gone"), section(0, 0, 9, u"all"), section(1, 0, 1, u"cols")};
  d.outline_groups = {outline(0, 5, 6), outline(0, 2, 6, 1), outline(1, 0, 2)};
  d.named_areas = {area(1, -1, 3, -1, 4, u"gone"), area(3, 0, 5, 1, 9, u"moved"),
                   area(2, 0, -1, 1, -1, u"cols")};
  d.row_page_breaks = {3, 5, 9};
  ASSERT_TRUE(edit_axis(make_document_view(d), remove_rows(2, 3)).ok);
  EXPECT_EQ(d.row_count, 7u);
  ASSERT_EQ(d.cells.size(), 2u);
  EXPECT_EQ(d.cells[1].row, 3u);  // row 6 moves to row 3
  ASSERT_EQ(d.row_formats.size(), 1u);
  EXPECT_EQ(d.row_formats[0].row, 5u);
  EXPECT_EQ(d.row_heights, (std::vector<std::pair<uint32_t, uint32_t>>{{2, 20}}));
  EXPECT_EQ(d.column_widths, (std::vector<std::pair<uint32_t, uint32_t>>{{2, 30}}));
  // rows 1..3 lose 2..3 and become one cell; 5..7 moves; 2..4 is gone.
  EXPECT_EQ(d.merges, (std::vector<MoxelMerge>{{0, 2, 1, 4}}));
  ASSERT_EQ(d.sections.size(), 2u);
  EXPECT_EQ(d.sections[0].last, 6u);
  EXPECT_EQ(d.sections[1].name, u"cols");
  // 5..6 becomes 2..3; 2..6 becomes 2..3 too and keeps its collapsed flag in the first place.
  ASSERT_EQ(d.outline_groups.size(), 2u);
  EXPECT_EQ(d.outline_groups[0].first, 2u);
  EXPECT_EQ(d.outline_groups[0].last, 3u);
  EXPECT_EQ(d.outline_groups[0].collapsed, 1);
  EXPECT_EQ(d.outline_groups[1].axis, 1u);
  ASSERT_EQ(d.named_areas.size(), 2u);
  EXPECT_EQ(d.named_areas[0].top, 2);
  EXPECT_EQ(d.named_areas[0].bottom, 6);
  EXPECT_EQ(d.row_page_breaks, (std::vector<uint32_t>{2, 2, 6}));
}

TEST(MoxelAxisEdit, InsertingAndRemovingColumns) {
  auto d = grid(2, 4);
  d.cells = {text_cell(0, 1, u"a"), text_cell(1, 3, u"b")};
  d.column_page_breaks = {1, 3};
  d.merges = {{1, 0, 3, 0}};
  ASSERT_TRUE(edit_axis(make_document_view(d), {false, false, 1, 2}).ok);
  EXPECT_EQ(d.column_count, 6u);
  EXPECT_EQ(d.cells[0].column, 3u);
  EXPECT_EQ(d.cells[1].column, 5u);
  EXPECT_EQ(d.column_page_breaks, (std::vector<uint32_t>{3, 5}));
  EXPECT_EQ(d.merges, (std::vector<MoxelMerge>{{3, 0, 5, 0}}));
  ASSERT_TRUE(edit_axis(make_document_view(d), {false, true, 4, 2}).ok);
  EXPECT_EQ(d.column_count, 4u);
  EXPECT_EQ(d.cells.size(), 1u);
  EXPECT_TRUE(d.merges.empty());  // columns 3..5 shrank to one cell
}

TEST(MoxelAxisEdit, ChecksComeFirst) {
  auto full = grid(1000000, 1);
  EXPECT_EQ(edit_axis(make_document_view(full), insert_rows(5, 1)).code,
            "moxel-axis-range-invalid");
  auto d = grid(10, 1);
  d.cells = {text_cell(9, 0, u"x")};
  EXPECT_EQ(edit_axis(make_document_view(d), remove_rows(8, 3)).code, "moxel-axis-range-invalid");
  EXPECT_EQ(edit_axis(make_document_view(d), insert_rows(11, 1)).code, "moxel-axis-range-invalid");
  EXPECT_TRUE(edit_axis(make_document_view(d), insert_rows(10, 0)).ok);
  EXPECT_EQ(d.row_count, 10u);
  d.row_page_breaks = {4, 0xFFFFFFFE};
  EXPECT_EQ(edit_axis(make_document_view(d), insert_rows(2, 2)).code,
            "moxel-break-coordinate-overflow");
  EXPECT_EQ(d.row_count, 10u);
  EXPECT_EQ(d.row_page_breaks[0], 4u);
  EXPECT_EQ(d.cells[0].row, 9u);
}

TEST(MoxelAxisEdit, ObjectsInsideARemovedBandAreDropped) {
  auto inside = object_at(2, 0, 4, 0);
  EXPECT_FALSE(remap_object_for_axis_edit(inside, remove_rows(2, 2)));
  auto beyond = object_at(2, 0, 4, 10);
  ASSERT_TRUE(remap_object_for_axis_edit(beyond, remove_rows(2, 2)));
  EXPECT_EQ(beyond.top_row, 2u);
  EXPECT_EQ(beyond.bottom_row, 2u);
  EXPECT_EQ(beyond.bottom_offset, 10u);
  auto moved = object_at(5, 3, 6, 0);
  moved.cell.row = 5;
  ASSERT_TRUE(remap_object_for_axis_edit(moved, insert_rows(1, 4)));
  EXPECT_EQ(moved.top_row, 9u);
  EXPECT_EQ(moved.top_offset, 3u);
  EXPECT_EQ(moved.cell.row, 9u);
}

TEST(MoxelAxisEdit, MergeAndUnmerge) {
  auto d = grid(5, 5);
  const auto view = make_document_view(d);
  ASSERT_TRUE(set_merge(view, 1, 1, 2, 2, true).ok);
  EXPECT_EQ(d.merges.size(), 1u);
  EXPECT_EQ(set_merge(view, 2, 2, 3, 3, true).code, "moxel-merge-conflict");
  EXPECT_EQ(set_merge(view, 2, 2, 3, 3, false).code, "moxel-merge-conflict");
  EXPECT_TRUE(set_merge(view, 1, 1, 2, 2, true).ok);  // the same rectangle once
  EXPECT_EQ(d.merges.size(), 1u);
  EXPECT_TRUE(set_merge(view, 4, 4, 4, 4, true).ok);  // a single cell is never a merge
  EXPECT_EQ(d.merges.size(), 1u);
  EXPECT_TRUE(set_merge(view, 3, 0, 4, 0, false).ok);  // nothing to unmerge
  EXPECT_TRUE(set_merge(view, 1, 1, 2, 2, false).ok);
  EXPECT_TRUE(d.merges.empty());
  EXPECT_EQ(set_merge(view, 0, 0, 5, 0, true).code, "moxel-merge-range-invalid");
  EXPECT_EQ(set_merge(view, 1, 0, 0, 0, true).code, "moxel-merge-range-invalid");
}

}  // namespace
}  // namespace pelmora77::moxel

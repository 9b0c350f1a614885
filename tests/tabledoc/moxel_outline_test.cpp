#include "tabledoc/moxel_outline.h"

#include <gtest/gtest.h>

namespace pelmora77::moxel {
namespace {

MoxelOutlineGroup group(uint32_t axis, uint32_t first, uint32_t last, uint8_t collapsed = 0) {
  MoxelOutlineGroup g;
  g.axis = axis;
  g.first = first;
  g.last = last;
  g.collapsed = collapsed;
  return g;
}

TEST(MoxelOutline, ValidationCases) {
  const struct {
    const char* name;
    std::vector<MoxelOutlineGroup> groups;
    const char* code;
  } cases[] = {
      {"nested", {group(0, 2, 9), group(0, 3, 5)}, "ok"},
      {"nested listed inside first", {group(0, 3, 5), group(0, 2, 9)}, "ok"},
      {"crossing", {group(0, 2, 5), group(0, 4, 9)}, "moxel-outline-intersection"},
      {"duplicate", {group(0, 2, 5), group(0, 2, 5)}, "moxel-outline-duplicate"},
      {"two axes", {group(0, 2, 5), group(1, 2, 5)}, "ok"},
      {"touching", {group(0, 2, 5), group(0, 6, 9)}, "ok"},
      {"sharing a line", {group(0, 2, 5), group(0, 5, 9)}, "moxel-outline-intersection"},
      {"beyond rows", {group(0, 2, 10)}, "moxel-outline-range-invalid"},
      {"beyond columns", {group(1, 0, 6)}, "moxel-outline-range-invalid"},
      {"reversed", {group(0, 5, 4)}, "moxel-outline-range-invalid"},
      {"axis 2", {group(2, 0, 1)}, "moxel-outline-axis-invalid"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(validate_outline_groups(c.groups, 10, 6).code, c.code) << c.name;
  }
}

TEST(MoxelOutline, BandsBuildNestedGroups) {
  std::vector<MoxelOutlineBand> bands = {{0, 0, 0, 0, 0}, {0, 1, 1, 1, 1}, {0, 2, 3, 2, 1},
                                         {0, 4, 4, 3, 1}, {0, 5, 5, 2, 1}, {0, 6, 6, 3, 1},
                                         {0, 7, 7, 0, 0}};
  const auto result = build_outline_groups(bands, 8, 1, {group(0, 4, 4, 1)});
  ASSERT_TRUE(result.status.ok) << result.status.code;
  ASSERT_EQ(result.groups.size(), 3u);
  const uint32_t expected[3][2] = {{2, 6}, {4, 4}, {6, 6}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(result.groups[i].first, expected[i][0]);
    EXPECT_EQ(result.groups[i].last, expected[i][1]);
    EXPECT_EQ(result.groups[i].second_flag, 1);
  }
  // The previous collapsed group starting at row 4 keeps the rebuilt one collapsed.
  EXPECT_EQ(result.groups[1].collapsed, 1);
  EXPECT_EQ(result.groups[0].collapsed, 0);
}

TEST(MoxelOutline, AGapClosesEveryGroup) {
  const std::vector<MoxelOutlineBand> bands = {
      {0, 0, 0, 1, 1}, {0, 1, 2, 2, 1}, {0, 3, 3, 3, 1}, {0, 6, 6, 1, 1}, {0, 7, 8, 0, 0}};
  const auto result = build_outline_groups(bands, 10, 1, {});
  ASSERT_TRUE(result.status.ok);
  ASSERT_EQ(result.groups.size(), 2u);
  EXPECT_EQ(result.groups[0].first, 1u);
  EXPECT_EQ(result.groups[0].last, 3u);
  EXPECT_EQ(result.groups[1].first, 3u);
  EXPECT_EQ(result.groups[1].last, 3u);
}

TEST(MoxelOutline, BandErrors) {
  const struct {
    std::vector<MoxelOutlineBand> bands;
    const char* code;
  } cases[] = {{{{0, 2, 1, 0, 1}}, "moxel-outline-band-range-invalid"},
               {{{0, 0, 5, 0, 1}}, "moxel-outline-band-range-invalid"},
               {{{0, 2, 3, 0, 1}, {0, 3, 4, 0, 1}}, "moxel-outline-band-range-invalid"},
               {{{3, 0, 0, 0, 1}}, "moxel-outline-axis-invalid"}};
  for (const auto& c : cases)
    EXPECT_EQ(build_outline_groups(c.bands, 5, 5, {}).status.code, c.code);
}

TEST(MoxelOutline, AddMergesDuplicatesAndKeepsTargetOnFailure) {
  std::vector<MoxelOutlineGroup> target = {group(0, 1, 4)};
  ASSERT_TRUE(add_outline_groups(target, {group(0, 1, 4, 1), group(0, 2, 3)}, 10, 10).ok);
  ASSERT_EQ(target.size(), 2u);
  EXPECT_EQ(target[0].collapsed, 1);
  EXPECT_EQ(add_outline_groups(target, {group(0, 3, 6)}, 10, 10).code,
            "moxel-outline-intersection");
  EXPECT_EQ(target.size(), 2u);
}

TEST(MoxelOutline, DepthsLevelsAndHiddenLines) {
  std::vector<MoxelOutlineGroup> groups = {group(0, 3, 4), group(0, 1, 8), group(1, 0, 2),
                                           group(0, 6, 6)};
  EXPECT_EQ(outline_depths(groups), (std::vector<uint32_t>{1, 0, 0, 1}));
  ASSERT_TRUE(show_outline_level(groups, 0, 1).ok);
  EXPECT_EQ(groups[0].collapsed, 1);
  EXPECT_EQ(groups[1].collapsed, 0);
  EXPECT_EQ(groups[2].collapsed, 0);  // the other axis is untouched
  EXPECT_EQ(groups[3].collapsed, 1);
  const auto hidden = hidden_lines(groups, 10, 3);
  EXPECT_EQ(hidden.rows,
            (std::vector<bool>{false, false, false, true, true, false, true, false, false, false}));
  EXPECT_TRUE(hidden.columns.empty());
  EXPECT_EQ(show_outline_level(groups, 2, 0).code, "moxel-outline-axis-invalid");
  ASSERT_TRUE(show_outline_level(groups, 0, 0).ok);
  EXPECT_EQ(groups[1].collapsed, 1);
}

}  // namespace
}  // namespace pelmora77::moxel

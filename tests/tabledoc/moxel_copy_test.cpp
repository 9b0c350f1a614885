#include "tabledoc/moxel_copy.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/tabledoc/moxel_edit_fixtures.h"

namespace pelmora77::moxel {
namespace {

using namespace moxel::testing;

MoxelFragment copy(MoxelBinaryDocument& d, uint32_t top, uint32_t left, uint32_t bottom,
                   uint32_t right, uint32_t kind = 0, uint32_t options = 0) {
  return copy_range(make_document_view(d), d.objects, top, left, bottom, right, kind, options);
}

TEST(MoxelCopy, ConflictsAndChecks) {
  const struct {
    const char* name;
    std::function<void(MoxelBinaryDocument&)> setup;
    uint32_t top, left, bottom, right, kind, options;
    const char* code;
  } cases[] = {
      {"reversed rows", {}, 3, 0, 2, 0, 0, 0, "moxel-copy-range-invalid"},
      {"beyond rows", {}, 0, 0, 10, 0, 0, 0, "moxel-copy-range-invalid"},
      {"unknown option", {}, 0, 0, 1, 1, 0, 0x10, "moxel-copy-range-invalid"},
      {"outlines need an axis",
       {},
       0,
       0,
       1,
       1,
       0,
       0x8,
       "moxel-copy-outlines-requires-axis-selection"},
      {"rows not from column 0", {}, 2, 1, 4, 4, 1, 0, "moxel-copy-selection-invalid"},
      {"columns not every row", {}, 0, 1, 8, 1, 2, 0, "moxel-copy-selection-invalid"},
      {"table not whole", {}, 0, 0, 9, 3, 3, 0, "moxel-copy-selection-invalid"},
      {"merge across the right edge",
       [](auto& d) {
         d.merges = {{1, 1, 2, 2}};
       },
       0, 0, 4, 1, 0, 0, "moxel-copy-merge-boundary-conflict"},
      {"merge inside",
       [](auto& d) {
         d.merges = {{1, 1, 2, 2}};
       },
       0, 0, 4, 2, 0, 0, "ok"},
      {"object across the bottom", [](auto& d) { d.objects = {object_at(3, 0, 5, 1)}; }, 0, 0, 4, 4,
       0, 0, "moxel-copy-object-boundary-conflict"},
      {"object ending on the next line", [](auto& d) { d.objects = {object_at(3, 0, 5, 0)}; }, 0, 0,
       4, 4, 0, 0, "ok"},
      {"section across", [](auto& d) { d.sections = {section(0, 2, 6, u"S")}; }, 0, 0, 4, 4, 0, 0x1,
       "moxel-copy-section-boundary-conflict"},
      {"section across, not asked", [](auto& d) { d.sections = {section(0, 2, 6, u"S")}; }, 0, 0, 4,
       4, 0, 0, "ok"},
      {"outline across", [](auto& d) { d.outline_groups = {outline(0, 3, 6)}; }, 0, 0, 4, 4, 1, 0x8,
       "moxel-copy-outline-boundary-conflict"},
      {"column outline ignored by a rows copy",
       [](auto& d) { d.outline_groups = {outline(1, 1, 2)}; }, 0, 0, 4, 4, 1, 0x8, "ok"},
      {"area selector outside the table",
       [](auto& d) { d.named_areas = {area(1, -1, 3, -1, 12, u"A")}; }, 0, 0, 4, 4, 0, 0x2,
       "moxel-copy-area-invalid"},
      {"rows area in a rectangle", [](auto& d) { d.named_areas = {area(1, -1, 1, -1, 2, u"A")}; },
       0, 0, 4, 2, 0, 0x2, "moxel-copy-area-boundary-conflict"},
      {"rows area in whole rows", [](auto& d) { d.named_areas = {area(1, -1, 1, -1, 2, u"A")}; }, 0,
       0, 4, 4, 1, 0x2, "ok"},
  };
  for (const auto& c : cases) {
    auto document = grid(10, 5);
    if (c.setup) c.setup(document);
    const auto before = document.cells.size();
    const auto fragment = copy(document, c.top, c.left, c.bottom, c.right, c.kind, c.options);
    EXPECT_EQ(fragment.status.code, c.code) << c.name;
    EXPECT_EQ(document.cells.size(), before) << c.name;
  }
}

TEST(MoxelCopy, MaterializationLimitSparesTheWholeTable) {
  auto document = grid(1000, 1001);
  EXPECT_EQ(copy(document, 0, 0, 999, 999).status.code, "ok");
  EXPECT_EQ(copy(document, 0, 0, 999, 1000).status.code, "moxel-copy-materialization-limit");
  const auto whole = copy(document, 0, 0, 999, 1000, 3);
  EXPECT_EQ(whole.status.code, "ok");
  EXPECT_TRUE(whole.document.cells.empty());
}

TEST(MoxelCopy, FragmentIsReindexedAndFullyStyled) {
  auto document = grid(6, 4);
  document.cells = {text_cell(2, 1, u"a"), text_cell(3, 2, u"b")};
  document.row_formats = {MoxelBinaryCell{}};
  document.row_formats[0].row = 3;
  document.row_formats[0].mask = kMaskTextColour;
  document.row_formats[0].text_colour = 5;
  document.row_heights = {{1, 10}, {3, 30}};
  document.column_widths = {{2, 20}};
  document.merges = {{1, 2, 2, 3}};
  document.objects = {object_at(2, 5, 3, 7, 1, 2), object_at(0, 0, 0, 0)};
  document.sections = {section(0, 2, 3, u"S"), section(1, 1, 1, u"C")};
  document.row_page_breaks = {1, 3};
  const auto f = copy(document, 2, 1, 3, 2, 0, 0x5);
  ASSERT_TRUE(f.status.ok) << f.status.code;
  EXPECT_EQ(f.document.row_count, 2u);
  EXPECT_EQ(f.document.column_count, 2u);
  ASSERT_EQ(f.document.cells.size(), 4u);
  EXPECT_EQ(f.document.cells[0].text, u"a");
  EXPECT_EQ(f.document.cells[3].text, u"b");
  EXPECT_EQ(f.document.cells[3].row, 1u);
  EXPECT_EQ(f.document.cells[3].column, 1u);
  EXPECT_EQ(f.document.cells[3].text_colour, 5);
  EXPECT_EQ(f.document.cells[1].mask & kStyleMask, kStyleMask);  // an empty position
  EXPECT_EQ(f.document.cells[1].font_name, u"Segoe UI");
  EXPECT_EQ(f.document.cells[1].text, u"");
  EXPECT_EQ(f.document.table_format.mask, 0u);
  EXPECT_EQ(f.document.row_heights, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 30}}));
  EXPECT_EQ(f.document.column_widths, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 20}}));
  EXPECT_EQ(f.document.merges, (std::vector<MoxelMerge>{{0, 0, 1, 1}}));
  ASSERT_EQ(f.copied_objects, std::vector<uint32_t>{0});
  EXPECT_EQ(f.document.objects[0].top_row, 0u);
  EXPECT_EQ(f.document.objects[0].top_offset, 5u);
  EXPECT_EQ(f.document.objects[0].left_column, 0u);
  ASSERT_EQ(f.document.sections.size(), 2u);
  EXPECT_EQ(f.document.sections[0].first, 0u);
  EXPECT_EQ(f.document.sections[0].last, 1u);
  EXPECT_EQ(f.document.row_page_breaks, std::vector<uint32_t>{1});
  EXPECT_EQ(f.source_range, (std::array<uint32_t, 4>{2, 1, 3, 2}));
}

TEST(MoxelCopy, PageBreaksAndZeroSizeObjects) {
  auto document = grid(40, 2);
  document.row_page_breaks = {10, 30};
  document.objects = {object_at(3, 10, 3, 10)};
  const auto f = copy(document, 5, 0, 20, 1, 1, 0x4);
  ASSERT_TRUE(f.status.ok);
  EXPECT_EQ(f.document.row_page_breaks, std::vector<uint32_t>{5});
  // A zero-size object on row 3 meets a range of row 3 only, and lies inside it.
  const auto g = copy(document, 3, 0, 3, 1);
  ASSERT_TRUE(g.status.ok);
  EXPECT_EQ(g.copied_objects.size(), 1u);
}

TEST(MoxelCopy, WholeTableKeepsFormatsAndCellsAsTheyAre) {
  auto document = grid(3, 3);
  document.table_format.mask = kMaskWeight;
  document.table_format.weight = 7;
  document.cells = {text_cell(1, 1, u"x")};
  document.outline_groups = {outline(0, 0, 1), outline(1, 1, 2)};
  const auto f = copy(document, 0, 0, 2, 2, 3, 0x8);
  ASSERT_TRUE(f.status.ok);
  EXPECT_EQ(f.document.table_format.weight, 7);
  ASSERT_EQ(f.document.cells.size(), 1u);
  EXPECT_EQ(f.document.cells[0].mask, kMaskText);
  EXPECT_EQ(f.document.outline_groups.size(), 2u);
}

}  // namespace
}  // namespace pelmora77::moxel

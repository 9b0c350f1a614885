#include "tabledoc/moxel_paste.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/tabledoc/moxel_edit_fixtures.h"

namespace pelmora77::moxel {
namespace {

using namespace moxel::testing;

MoxelFragment fragment_of(MoxelBinaryDocument document, uint32_t kind = 0, uint32_t options = 0) {
  MoxelFragment fragment;
  fragment.document = std::move(document);
  fragment.kind = kind;
  fragment.options = options;
  return fragment;
}

MoxelPasteOutcome paste(MoxelBinaryDocument& d, const MoxelFragment& f, uint32_t row,
                        uint32_t column, bool beyond = false) {
  return paste_fragment(make_document_view(d), d.objects, f, row, column, beyond);
}

// A destination that every conflict case starts from, and a copy to compare with afterwards.
MoxelBinaryDocument destination() {
  auto d = grid(10, 5);
  d.cells = {text_cell(0, 0, u"keep"), text_cell(3, 1, u"old")};
  d.fonts = {font(4, 1, u"A")};
  d.sections = {section(0, 8, 9, u"Итоги")};
  d.named_areas = {area(0, -1, -1, -1, -1, u"Ёлка")};
  return d;
}

bool same_document(const MoxelBinaryDocument& a, const MoxelBinaryDocument& b) {
  if (a.cells.size() != b.cells.size() || a.fonts.size() != b.fonts.size()) return false;
  for (size_t i = 0; i < a.cells.size(); ++i) {
    if (a.cells[i].text != b.cells[i].text || a.cells[i].row != b.cells[i].row) return false;
  }
  return a.row_count == b.row_count && a.column_count == b.column_count && a.merges == b.merges &&
         a.objects.size() == b.objects.size() && a.sections.size() == b.sections.size() &&
         a.row_page_breaks == b.row_page_breaks &&
         a.outline_groups.size() == b.outline_groups.size();
}

TEST(MoxelPaste, ConflictsLeaveTheDestinationUntouched) {
  const struct {
    const char* name;
    std::function<void(MoxelBinaryDocument& destination, MoxelFragment& fragment)> setup;
    uint32_t row, column;
    bool beyond;
    const char* code;
  } cases[] = {
      {"fragment error", [](auto&, auto& f) { f.status = make_error("moxel-copy-range-invalid"); },
       0, 0, false, "moxel-copy-range-invalid"},
      {"empty fragment", [](auto&, auto& f) { f.document.row_count = 0; }, 0, 0, false,
       "moxel-paste-range-invalid"},
      {"past the table", {}, 9, 0, false, "moxel-paste-range-invalid"},
      {"past the ceiling", {}, 999999, 0, true, "moxel-paste-range-invalid"},
      {"outlines without groups in the view", [](auto&, auto& f) { f.options = 0x8; }, 0, 0, false,
       "moxel-paste-outlines-requires-axis-selection"},
      {"outline across the target",
       [](auto& d, auto& f) {
         f.kind = 1;
         f.options = 0x8;
         d.outline_groups = {outline(0, 1, 4)};
       },
       2, 0, false, "moxel-paste-outline-boundary-conflict"},
      {"column group in a rows fragment",
       [](auto& d, auto& f) {
         f.kind = 1;
         f.options = 0x8;
         f.document.outline_groups = {outline(1, 0, 1)};
         d.outline_groups = {outline(0, 8, 9)};
       },
       2, 0, false, "moxel-paste-outline-axis-conflict"},
      {"fragment groups fail the group rules",
       [](auto& d, auto& f) {
         f.kind = 1;
         f.options = 0x8;
         f.document.outline_groups = {outline(0, 0, 1), outline(0, 0, 1)};
         d.outline_groups = {outline(0, 8, 9)};
       },
       4, 0, false, "moxel-outline-duplicate"},
      {"merge across",
       [](auto& d, auto&) {
         d.merges = {{0, 1, 0, 3}};
       },
       2, 0, false, "moxel-paste-merge-boundary-conflict"},
      {"object across", [](auto& d, auto&) { d.objects = {object_at(3, 0, 4, 5)}; }, 2, 0, false,
       "moxel-paste-object-boundary-conflict"},
      {"section name in other case",
       [](auto&, auto& f) { f.document.sections = {section(0, 0, 0, u"ИТОГИ")}; }, 0, 0, false,
       "moxel-paste-section-name-conflict"},
      {"duplicate section names in the fragment",
       [](auto&, auto& f) {
         f.document.sections = {section(0, 0, 0, u"Q"), section(1, 0, 0, u"q")};
       },
       0, 0, false, "moxel-paste-section-name-conflict"},
      {"area name with Ё in other case",
       [](auto&, auto& f) { f.document.named_areas = {area(0, -1, -1, -1, -1, u"ЁЛКА")}; }, 0, 0,
       false, "moxel-paste-area-name-conflict"},
      {"materialization",
       [](auto&, auto& f) {
         f.kind = 3;
         f.document.row_count = 1000;
         f.document.column_count = 1001;
       },
       0, 1, true, "moxel-paste-materialization-limit"},
      {"font limit",
       [](auto& d, auto& f) {
         d.fonts = {font(65534, 1, u"A")};
         f.document.fonts = {font(0, 2, u"B")};
       },
       0, 0, false, "moxel-font-limit"},
      {"row break overflow",
       [](auto&, auto& f) {
         f.options = 0x4;
         f.document.row_page_breaks = {0xFFFFFFFF};
       },
       1, 0, false, "moxel-break-coordinate-overflow"},
  };
  for (const auto& c : cases) {
    auto d = destination();
    auto f = fragment_of(grid(2, 2));
    f.document.cells = {text_cell(0, 0, u"new")};
    if (c.setup) c.setup(d, f);
    const auto before = d;
    const auto outcome = paste(d, f, c.row, c.column, c.beyond);
    EXPECT_EQ(outcome.status.code, c.code) << c.name;
    EXPECT_TRUE(outcome.kept_objects.empty()) << c.name;
    EXPECT_TRUE(same_document(d, before)) << c.name;
  }
}

TEST(MoxelPaste, RectangleReplacesTheTargetAndGrowsBeyond) {
  auto d = grid(5, 3);
  d.cells = {text_cell(0, 0, u"keep"), text_cell(3, 0, u"gone")};
  d.merges = {{0, 3, 1, 3}, {0, 0, 1, 0}};
  d.objects = {object_at(0, 0, 0, 5), object_at(3, 1, 3, 2)};
  auto f = fragment_of(grid(3, 2));
  f.document.cells = {text_cell(0, 0, u"a"), text_cell(2, 1, u"b")};
  f.document.merges = {{0, 1, 1, 2}};
  f.document.objects = {object_at(1, 0, 1, 0, 1, 1)};
  const auto outcome = paste(d, f, 3, 0, true);
  ASSERT_TRUE(outcome.status.ok) << outcome.status.code;
  EXPECT_EQ(d.row_count, 6u);
  ASSERT_EQ(d.cells.size(), 3u);
  EXPECT_EQ(d.cells[0].text, u"keep");
  EXPECT_EQ(d.cells[1].text, u"a");
  EXPECT_EQ(d.cells[1].row, 3u);
  EXPECT_EQ(d.cells[2].row, 5u);
  EXPECT_EQ(d.merges, (std::vector<MoxelMerge>{{0, 0, 1, 0}, {0, 4, 1, 5}}));
  EXPECT_EQ(outcome.kept_objects, std::vector<uint32_t>{0});
  ASSERT_EQ(d.objects.size(), 2u);
  EXPECT_EQ(d.objects[1].top_row, 4u);
  EXPECT_EQ(d.objects[1].left_column, 1u);

  auto small = grid(5, 1);
  auto rows = fragment_of(grid(3, 2));
  ASSERT_TRUE(paste(small, rows, 10, 0, true).status.ok);
  EXPECT_EQ(small.row_count, 13u);
  EXPECT_EQ(small.column_count, 2u);
}

TEST(MoxelPaste, WholeTableAtOriginReplacesTheFormatElsewhereMaterializes) {
  auto f = fragment_of(grid(2, 2), 3);
  f.document.table_format.mask = kMaskWeight;
  f.document.table_format.weight = 7;
  f.document.cells = {text_cell(1, 1, u"x")};
  auto d = grid(2, 2);
  ASSERT_TRUE(paste(d, f, 0, 0).status.ok);
  EXPECT_EQ(d.table_format.weight, 7);
  ASSERT_EQ(d.cells.size(), 1u);
  EXPECT_EQ(d.cells[0].mask, kMaskText);

  auto e = grid(2, 3);
  ASSERT_TRUE(paste(e, f, 0, 1).status.ok);
  EXPECT_EQ(e.table_format.weight, 4);
  ASSERT_EQ(e.cells.size(), 4u);
  EXPECT_EQ(e.cells[0].weight, 7);  // the fragment's table format is baked into its cells
  EXPECT_EQ(e.cells[3].text, u"x");
  EXPECT_EQ(e.cells[3].column, 2u);
}

TEST(MoxelPaste, FontsMergeByDescriptionAndReferencesByNumberThenPosition) {
  auto d = grid(2, 2);
  d.fonts = {font(3, 1, u"A")};
  auto f = fragment_of(grid(1, 2));
  f.document.fonts = {font(10, 1, u"other face name"), font(11, 2, u"B")};
  MoxelBinaryCell by_position = text_cell(0, 0, u"p");
  by_position.mask |= kMaskFontFace;
  by_position.font_number = 1;  // the position of font 11
  MoxelBinaryCell by_number = text_cell(0, 1, u"n");
  by_number.mask |= kMaskFontFace;
  by_number.font_number = 10;
  f.document.cells = {by_position, by_number};
  ASSERT_TRUE(paste(d, f, 0, 0).status.ok);
  ASSERT_EQ(d.fonts.size(), 2u);  // the same description counts as the same font
  EXPECT_EQ(d.fonts[1].number, 4u);
  EXPECT_EQ(d.cells[0].font_number, 4);
  EXPECT_EQ(d.cells[1].font_number, 3);
}

TEST(MoxelPaste, RowsFragmentCarriesFormatsSizesSectionsAreasBreaksAndGroups) {
  auto d = grid(10, 2);
  d.row_heights = {{3, 99}, {8, 80}};
  d.row_page_breaks = {3, 9};
  d.outline_groups = {outline(0, 3, 4), outline(0, 7, 9)};
  auto f = fragment_of(grid(2, 2), 1, 0x1 | 0x2 | 0x4 | 0x8);
  f.document.row_heights = {{0, 11}};
  f.document.row_formats = {MoxelBinaryCell{}};
  f.document.row_page_breaks = {1};
  f.document.sections = {section(0, 0, 1, u"Новая")};
  f.document.named_areas = {area(1, -1, 0, -1, 1, u"Обл")};
  f.document.outline_groups = {outline(0, 0, 1, 1)};
  ASSERT_TRUE(paste(d, f, 3, 0).status.ok);
  EXPECT_EQ(d.row_heights, (std::vector<std::pair<uint32_t, uint32_t>>{{8, 80}, {3, 11}}));
  ASSERT_EQ(d.row_formats.size(), 1u);
  EXPECT_EQ(d.row_formats[0].row, 3u);
  EXPECT_EQ(d.row_page_breaks, (std::vector<uint32_t>{9, 4}));
  EXPECT_EQ(d.sections[0].first, 3u);
  EXPECT_EQ(d.named_areas[0].top, 3);
  EXPECT_EQ(d.named_areas[0].bottom, 4);
  ASSERT_EQ(d.outline_groups.size(), 2u);
  EXPECT_EQ(d.outline_groups[1].first, 3u);
  EXPECT_EQ(d.outline_groups[1].collapsed, 1);
}

TEST(MoxelPaste, FontTableMergeAlone) {
  auto d = grid(1, 1);
  std::deque<MoxelBinaryCell> cells(1);
  cells[0].mask = kMaskFontFace;
  cells[0].font_number = 7;
  std::vector<MoxelBinaryObject> objects;
  ASSERT_TRUE(merge_font_table(make_document_view(d), {font(7, 9, u"F")}, cells, objects).ok);
  EXPECT_EQ(d.fonts.size(), 1u);
  EXPECT_EQ(d.fonts[0].number, 0u);
  EXPECT_EQ(cells[0].font_number, 0);
}

// Whether a target group gives way to the pasted area's groups: the rows 4-6 and columns 2-3
// are pasted.
TEST(MoxelPasteOutline, ATargetGroupGoesOnlyWhenItLiesInsideThePastedSpanOfItsOwnAxis) {
  const PastedRange range{4, 2, 6, 3};
  struct Case {
    const char* title;
    uint32_t axes;
    MoxelOutlineGroup group;
    bool replaced;
  };
  const Case cases[] = {
      {"row group covering exactly the pasted rows", 1, {0, 4, 6}, true},
      {"row group one row before them", 1, {0, 3, 6}, false},
      {"row group inside, rows and columns pasted", 3, {0, 5, 5}, true},
      {"column group inside, only rows pasted", 1, {1, 2, 3}, false},
      {"column group inside, columns pasted", 2, {1, 2, 3}, true},
      {"column group inside, rows and columns pasted", 3, {7, 3, 3}, true},
      {"row group inside, only columns pasted", 2, {0, 4, 6}, false},
      {"row group inside, no axis selected", 0, {0, 4, 6}, false},
      {"column group inside, an unknown selection", 4, {1, 2, 3}, false},
      {"column group within the row numbers but outside the columns", 3, {1, 4, 6}, false},
      {"row group past the last pasted row", 3, {0, 5, 7}, false},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.title);
    EXPECT_EQ(outline_replaced_by_paste(range, item.axes, item.group), item.replaced);
  }
}

}  // namespace
}  // namespace pelmora77::moxel

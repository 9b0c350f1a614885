#include "tabledoc/moxel_view.h"

#include <gtest/gtest.h>

namespace pelmora77::moxel {
namespace {

MoxelBinaryCell styled(uint32_t row, uint32_t column, uint32_t mask) {
  MoxelBinaryCell cell;
  cell.row = row;
  cell.column = column;
  cell.mask = mask;
  return cell;
}

MoxelBinaryDocument grid(uint32_t rows, uint32_t columns) {
  MoxelBinaryDocument document;
  document.version = 7;
  document.row_count = rows;
  document.column_count = columns;
  return document;
}

TEST(MoxelView, CellLookupInsideOutsideAndAbsent) {
  auto document = grid(3, 3);
  auto stored = styled(1, 2, kMaskText);
  stored.text = u"x";
  document.cells.push_back(stored);
  const auto view = make_document_view(document);
  const auto hit = cell_at(view, 1, 2);
  EXPECT_TRUE(hit.status.ok && hit.found);
  EXPECT_EQ(hit.cell.text, u"x");
  const auto empty = cell_at(view, 2, 1);
  EXPECT_TRUE(empty.status.ok);
  EXPECT_FALSE(empty.found);
  EXPECT_EQ(empty.cell.row, 2u);
  EXPECT_EQ(empty.cell.column, 1u);
  EXPECT_EQ(cell_at(view, 3, 0).status.code, "moxel-cell-out-of-range");
  EXPECT_EQ(cell_at(view, 0, 3).status.code, "moxel-cell-out-of-range");
}

TEST(MoxelView, ResolutionOrderIsTableColumnRowCell) {
  auto document = grid(2, 2);
  document.table_format = styled(0, 0, kMaskTextColour | kMaskWeight);
  document.table_format.text_colour = 1;
  document.table_format.weight = 7;
  auto first_column = styled(0, 1, kMaskTextColour | kMaskItalic);
  first_column.text_colour = 2;
  first_column.italic = 1;
  auto later_column = styled(0, 1, kMaskTextColour);
  later_column.text_colour = 3;
  document.column_formats = {first_column, later_column};
  auto row = styled(1, 0, kMaskTextColour);
  row.text_colour = 4;
  document.row_formats = {row};
  auto own = styled(1, 1, kMaskUnderline | kMaskText | kMaskExtension | 0x800);
  own.underline = 1;
  own.text = u"t";
  own.column_width = 99;
  document.cells.push_back(own);
  const auto view = make_document_view(document);

  const auto column_only = resolve_cell_format(view, 0, 1);
  EXPECT_EQ(column_only.cell.text_colour, 3);  // the later column format wins
  EXPECT_EQ(column_only.cell.italic, 1);       // the earlier one's other fields stay
  EXPECT_EQ(column_only.cell.weight, 7);
  const auto both = resolve_cell_format(view, 1, 1);
  EXPECT_TRUE(both.found);
  EXPECT_EQ(both.cell.text_colour, 4);  // row beats column
  EXPECT_EQ(both.cell.underline, 1);
  EXPECT_EQ(both.cell.text, u"t");
  EXPECT_EQ(both.cell.mask & (kMaskText | kMaskExtension | 0x800), 0u);
  EXPECT_EQ(both.cell.column_width, 0);
}

TEST(MoxelView, MergeCarriesOnlyStyleBits) {
  MoxelBinaryCell target;
  auto width_only = styled(0, 0, kMaskColumnWidth);
  width_only.column_width = 40;
  merge_cell_format(target, width_only);
  EXPECT_EQ(target.mask, 0u);
  EXPECT_EQ(target.column_width, 0);

  auto turned = styled(0, 0, kMaskOrientation | kMaskFontSize);
  turned.stored_format[30] = 0xA6;  // -90
  turned.stored_format[31] = 0xFF;
  turned.stored_format[10] = 12;
  turned.font_size = 12;
  merge_cell_format(target, turned);
  EXPECT_EQ(text_orientation(target), -90);
  EXPECT_EQ(target.has_stored_format, 1);
  EXPECT_EQ(target.font_size, 12);
  EXPECT_EQ(target.stored_format[10], 12);

  MoxelBinaryCell plain;
  plain.stored_format[30] = 90;
  EXPECT_EQ(text_orientation(plain), 0);
}

TEST(MoxelView, DefaultFormat) {
  const auto cell = default_cell_format();
  EXPECT_EQ(cell.mask, kStyleMask);
  EXPECT_EQ(cell.font_name, u"Segoe UI");
  EXPECT_EQ(cell.font_size, 9);
  EXPECT_EQ(cell.background_colour, 1);
  EXPECT_EQ(cell.weight, 4);
}

TEST(MoxelView, RangeCheck) {
  auto document = grid(10, 5);
  const auto view = make_document_view(document);
  const struct {
    uint32_t top, left, bottom, right;
    bool beyond, valid;
  } cases[] = {{0, 0, 9, 4, false, true},     {0, 0, 10, 4, false, false},
               {0, 0, 999999, 4, true, true}, {0, 0, 1000000, 4, true, false},
               {3, 0, 2, 0, true, false},     {0, 3, 0, 2, true, false},
               {0, 0, 0, 999999, true, true}, {0, 0, 0, 1000000, true, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_range(view, c.top, c.left, c.bottom, c.right, c.beyond), c.valid)
        << c.bottom << " " << c.right;
  }
}

TEST(MoxelView, AreaRectangles) {
  const struct {
    uint32_t kind;
    int32_t left, top, right, bottom;
    bool ok;
    uint32_t t, l, b, r;
  } cases[] = {{0, -1, -1, -1, -1, true, 0, 0, 9, 4}, {1, -1, 2, -1, 5, true, 2, 0, 5, 4},
               {1, 0, -1, 0, 3, false, 0, 0, 0, 0},   {1, 0, 2, 0, 1, false, 0, 0, 0, 0},
               {2, 1, -1, 3, -1, true, 0, 1, 9, 3},   {3, 1, 1, 4, 9, true, 1, 1, 9, 4},
               {3, 1, 1, 5, 9, false, 0, 0, 0, 0},    {4, 0, 0, 0, 0, false, 0, 0, 0, 0}};
  for (const auto& c : cases) {
    MoxelNamedArea area;
    area.kind = c.kind;
    area.left = c.left;
    area.top = c.top;
    area.right = c.right;
    area.bottom = c.bottom;
    const auto rectangle = area_rectangle(area, 10, 5);
    EXPECT_EQ(rectangle.ok, c.ok) << c.kind << " " << c.top;
    if (!c.ok) continue;
    EXPECT_EQ(rectangle.top, c.t);
    EXPECT_EQ(rectangle.left, c.l);
    EXPECT_EQ(rectangle.bottom, c.b);
    EXPECT_EQ(rectangle.right, c.r);
  }
  EXPECT_FALSE(area_rectangle({}, 0, 5).ok);
}

}  // namespace
}  // namespace pelmora77::moxel

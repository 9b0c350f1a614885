// Cell lookup, style merge and format resolution over a document view.
#include "tabledoc/moxel_view.h"

namespace pelmora77::moxel {

MoxelDocumentView make_document_view(MoxelBinaryDocument& d) {
  return MoxelDocumentView{d.row_count,          d.column_count,  d.cells,
                           d.table_format,       d.row_formats,   d.column_formats,
                           d.row_heights,        d.column_widths, d.merges,
                           d.named_areas,        {&d.sections},   d.row_page_breaks,
                           d.column_page_breaks, d.fonts,         &d.outline_groups};
}

MoxelCellLookup cell_at(const MoxelDocumentView& view, uint32_t row, uint32_t column) {
  MoxelCellLookup lookup;
  if (row >= view.row_count || column >= view.column_count) {
    lookup.status = make_error("moxel-cell-out-of-range");
    return lookup;
  }
  for (const auto& cell : view.cells) {
    if (cell.row == row && cell.column == column) {
      lookup.found = true;
      lookup.cell = cell;
      return lookup;
    }
  }
  lookup.cell.row = row;
  lookup.cell.column = column;
  return lookup;
}

void merge_cell_format(MoxelBinaryCell& target, const MoxelBinaryCell& source) {
  const uint32_t mask = source.mask;
  target.mask |= mask & kStyleMask;
  if ((mask & kMaskFontFace) != 0) {
    target.font_number = source.font_number;
    target.font_name = source.font_name;
  }
  if ((mask & kMaskFontSize) != 0) {
    target.font_size = source.font_size;
    target.stored_format[10] = source.stored_format[10];
    target.stored_format[11] = source.stored_format[11];
    target.has_stored_format = target.has_stored_format | source.has_stored_format;
  }
  if ((mask & kMaskWeight) != 0) target.weight = source.weight;
  if ((mask & kMaskItalic) != 0) target.italic = source.italic;
  if ((mask & kMaskUnderline) != 0) target.underline = source.underline;
  if ((mask & kMaskLeftBorder) != 0) target.left_border = source.left_border;
  if ((mask & kMaskTopBorder) != 0) target.top_border = source.top_border;
  if ((mask & kMaskRightBorder) != 0) target.right_border = source.right_border;
  if ((mask & kMaskBottomBorder) != 0) target.bottom_border = source.bottom_border;
  if ((mask & kMaskBorderColour) != 0) target.border_colour = source.border_colour;
  if ((mask & kMaskHorizontalAlignment) != 0) {
    target.horizontal_alignment = source.horizontal_alignment;
    target.alignment_flag = source.alignment_flag;
  }
  if ((mask & kMaskVerticalAlignment) != 0) target.vertical_alignment = source.vertical_alignment;
  if ((mask & kMaskTextColour) != 0) target.text_colour = source.text_colour;
  if ((mask & kMaskBackgroundColour) != 0) target.background_colour = source.background_colour;
  if ((mask & kMaskPattern) != 0) target.pattern = source.pattern;
  if ((mask & kMaskPatternColour) != 0) target.pattern_colour = source.pattern_colour;
  if ((mask & kMaskControl) != 0) target.control = source.control;
  if ((mask & kMaskOrientation) != 0) {
    target.stored_format[30] = source.stored_format[30];
    target.stored_format[31] = source.stored_format[31];
    target.has_stored_format = 1;
  }
}

MoxelBinaryCell default_cell_format() {
  MoxelBinaryCell cell;
  cell.mask = kStyleMask;
  cell.font_name = u"Segoe UI";
  cell.font_size = 9;
  cell.background_colour = 1;
  return cell;
}

MoxelCellLookup resolve_cell_format(const MoxelDocumentView& view, uint32_t row, uint32_t column) {
  const MoxelCellLookup stored = cell_at(view, row, column);
  if (!stored.status.ok) return stored;
  MoxelCellLookup resolved;
  resolved.found = stored.found;
  resolved.cell.row = row;
  resolved.cell.column = column;
  MoxelBinaryCell& cell = resolved.cell;
  merge_cell_format(cell, view.table_format);
  for (const auto& format : view.column_formats) {
    if (format.column == column) merge_cell_format(cell, format);
  }
  for (const auto& format : view.row_formats) {
    if (format.row == row) merge_cell_format(cell, format);
  }
  if (stored.found) {
    const MoxelBinaryCell& own = stored.cell;
    merge_cell_format(cell, own);
    cell.text = own.text;
    cell.details = own.details;
    cell.attachment = own.attachment;
    cell.content_kind = own.content_kind;
    cell.editing = own.editing;
    cell.enabled = own.enabled;
    cell.extension_bytes = own.extension_bytes;
    cell.extension = own.extension;
  }
  return resolved;
}

int16_t text_orientation(const MoxelBinaryCell& cell) {
  if ((cell.mask & kMaskOrientation) == 0) return 0;
  return static_cast<int16_t>(cell.stored_format[30] | (cell.stored_format[31] << 8));
}

bool is_valid_range(const MoxelDocumentView& view, uint32_t top, uint32_t left, uint32_t bottom,
                    uint32_t right, bool allow_beyond) {
  if (bottom < top || right < left || bottom >= kMaxCount || right >= kMaxCount) return false;
  return allow_beyond || (bottom < view.row_count && right < view.column_count);
}

MoxelAreaRectangle area_rectangle(const MoxelNamedArea& area, uint32_t row_count,
                                  uint32_t column_count) {
  MoxelAreaRectangle rectangle;
  if (area.kind > 3 || row_count == 0 || column_count == 0) return rectangle;
  if (area.kind == 1 || area.kind == 3) {
    if (area.top < 0 || area.bottom < area.top) return rectangle;
    rectangle.top = static_cast<uint32_t>(area.top);
    rectangle.bottom = static_cast<uint32_t>(area.bottom);
  } else {
    rectangle.bottom = row_count - 1;
  }
  if (area.kind == 2 || area.kind == 3) {
    if (area.left < 0 || area.right < area.left) return rectangle;
    rectangle.left = static_cast<uint32_t>(area.left);
    rectangle.right = static_cast<uint32_t>(area.right);
  } else {
    rectangle.right = column_count - 1;
  }
  rectangle.ok = rectangle.bottom < row_count && rectangle.right < column_count;
  return rectangle;
}

}  // namespace pelmora77::moxel

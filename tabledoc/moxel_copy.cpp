// Range copy: checks first (range, options, selection), then the fragment is built part by part;
// the first part that crosses the range's edge ends the copy with its conflict code.
#include "tabledoc/moxel_copy.h"

#include "tabledoc/moxel_extent_internal.h"

namespace pelmora77::moxel {

using internal::span_inside;
using internal::spans_meet;

void materialize_cells(const MoxelDocumentView& view, uint32_t top, uint32_t left, uint32_t bottom,
                       uint32_t right, std::deque<MoxelBinaryCell>& out) {
  const MoxelBinaryCell defaults = default_cell_format();
  for (uint32_t row = top; row <= bottom; ++row) {
    for (uint32_t column = left; column <= right; ++column) {
      MoxelBinaryCell cell = cell_at(view, row, column).cell;
      merge_cell_format(cell, defaults);
      merge_cell_format(cell, resolve_cell_format(view, row, column).cell);
      cell.row = row - top;
      cell.column = column - left;
      out.push_back(std::move(cell));
    }
  }
}

namespace {

bool selection_fits(const MoxelDocumentView& view, uint32_t top, uint32_t left, uint32_t bottom,
                    uint32_t right, uint32_t kind) {
  const bool all_columns = left == 0 && right == view.column_count - 1;
  const bool all_rows = top == 0 && bottom == view.row_count - 1;
  switch (kind) {
    case kSelectionRows:
      return all_columns;
    case kSelectionColumns:
      return all_rows;
    case kSelectionTable:
      return all_rows && all_columns;
    default:
      return true;
  }
}

MoxelStatus copy_sections(const MoxelDocumentView& view, uint32_t top, uint32_t left,
                          uint32_t bottom, uint32_t right, MoxelBinaryDocument& out) {
  for (const auto* collection : view.section_collections) {
    for (const auto& section : *collection) {
      const uint32_t lo = section.axis == 0 ? top : left;
      const uint32_t hi = section.axis == 0 ? bottom : right;
      if (!spans_meet(section.first, section.last, lo, hi)) continue;
      if (!span_inside(section.first, section.last, lo, hi)) {
        return make_error("moxel-copy-section-boundary-conflict");
      }
      MoxelSection copy = section;
      copy.first -= lo;
      copy.last -= lo;
      out.sections.push_back(std::move(copy));
    }
  }
  return make_ok();
}

MoxelStatus copy_outline_groups(const MoxelDocumentView& view, uint32_t top, uint32_t left,
                                uint32_t bottom, uint32_t right, uint32_t kind,
                                MoxelBinaryDocument& out) {
  if (view.outline_groups == nullptr) return make_ok();
  for (const auto& group : *view.outline_groups) {
    const bool takes_part = kind == kSelectionTable ||
                            (group.axis == 0 && kind == kSelectionRows) ||
                            (group.axis != 0 && kind == kSelectionColumns);
    if (!takes_part) continue;
    const uint32_t lo = group.axis == 0 ? top : left;
    const uint32_t hi = group.axis == 0 ? bottom : right;
    if (!spans_meet(group.first, group.last, lo, hi)) continue;
    if (!span_inside(group.first, group.last, lo, hi)) {
      return make_error("moxel-copy-outline-boundary-conflict");
    }
    MoxelOutlineGroup copy = group;
    copy.first -= lo;
    copy.last -= lo;
    out.outline_groups.push_back(copy);
  }
  return make_ok();
}

MoxelStatus copy_named_areas(const MoxelDocumentView& view, uint32_t top, uint32_t left,
                             uint32_t bottom, uint32_t right, MoxelBinaryDocument& out) {
  for (const auto& area : view.named_areas) {
    const MoxelAreaRectangle rectangle = area_rectangle(area, view.row_count, view.column_count);
    if (!rectangle.ok) return make_error("moxel-copy-area-invalid");
    const bool meets = spans_meet(rectangle.top, rectangle.bottom, top, bottom) &&
                       spans_meet(rectangle.left, rectangle.right, left, right);
    if (!meets) continue;
    if (!span_inside(rectangle.top, rectangle.bottom, top, bottom) ||
        !span_inside(rectangle.left, rectangle.right, left, right)) {
      return make_error("moxel-copy-area-boundary-conflict");
    }
    MoxelNamedArea copy = area;
    if (area.kind == 1 || area.kind == 3) {
      copy.top -= static_cast<int32_t>(top);
      copy.bottom -= static_cast<int32_t>(top);
    }
    if (area.kind == 2 || area.kind == 3) {
      copy.left -= static_cast<int32_t>(left);
      copy.right -= static_cast<int32_t>(left);
    }
    out.named_areas.push_back(std::move(copy));
  }
  return make_ok();
}

}  // namespace

MoxelFragment copy_range(const MoxelDocumentView& view,
                         const std::vector<MoxelBinaryObject>& objects, uint32_t top, uint32_t left,
                         uint32_t bottom, uint32_t right, uint32_t kind, uint32_t options) {
  MoxelFragment fragment;
  const auto fail = [&fragment](const char* code) {
    fragment.status = make_error(code);
    fragment.document = MoxelBinaryDocument{};
    fragment.copied_objects.clear();
    return std::move(fragment);
  };
  if (bottom < top || right < left || bottom >= kMaxCount || right >= kMaxCount ||
      bottom >= view.row_count || right >= view.column_count || (options & ~0xFu) != 0) {
    return fail("moxel-copy-range-invalid");
  }
  if ((options & kCopyOutlineGroups) != 0 && kind == kSelectionRectangle) {
    return fail("moxel-copy-outlines-requires-axis-selection");
  }
  if (!selection_fits(view, top, left, bottom, right, kind)) {
    return fail("moxel-copy-selection-invalid");
  }

  MoxelBinaryDocument& out = fragment.document;
  out.version = 7;
  out.row_count = bottom - top + 1;
  out.column_count = right - left + 1;
  out.fonts = view.fonts;
  if (kind == kSelectionTable) {
    out.table_format = view.table_format;
    out.cells = view.cells;
    out.row_formats = view.row_formats;
    out.column_formats = view.column_formats;
  } else {
    if (uint64_t{out.row_count} * out.column_count > kMaxCount) {
      return fail("moxel-copy-materialization-limit");
    }
    materialize_cells(view, top, left, bottom, right, out.cells);
    if (kind == kSelectionRows) {
      for (const auto& format : view.row_formats) {
        if (format.row < top || format.row > bottom) continue;
        out.row_formats.push_back(format);
        out.row_formats.back().row -= top;
      }
    }
    if (kind == kSelectionColumns) {
      for (const auto& format : view.column_formats) {
        if (format.column < left || format.column > right) continue;
        out.column_formats.push_back(format);
        out.column_formats.back().column -= left;
      }
    }
  }
  for (const auto& [row, height] : view.row_heights) {
    if (row >= top && row <= bottom) out.row_heights.emplace_back(row - top, height);
  }
  for (const auto& [column, width] : view.column_widths) {
    if (column >= left && column <= right) out.column_widths.emplace_back(column - left, width);
  }
  for (const auto& merge : view.merges) {
    if (!spans_meet(merge.top, merge.bottom, top, bottom) ||
        !spans_meet(merge.left, merge.right, left, right)) {
      continue;
    }
    if (!span_inside(merge.top, merge.bottom, top, bottom) ||
        !span_inside(merge.left, merge.right, left, right)) {
      return fail("moxel-copy-merge-boundary-conflict");
    }
    out.merges.push_back(
        {merge.left - left, merge.top - top, merge.right - left, merge.bottom - top});
  }
  for (uint32_t index = 0; index < objects.size(); ++index) {
    const MoxelBinaryObject& object = objects[index];
    const bool meets = internal::object_meets(object, top, left, bottom, right);
    const bool inside = internal::object_inside(object, top, left, bottom, right);
    if (meets && !inside) return fail("moxel-copy-object-boundary-conflict");
    if (!inside) continue;
    MoxelBinaryObject copy = object;
    copy.top_row -= top;
    copy.bottom_row -= top;
    copy.left_column -= left;
    copy.right_column -= left;
    out.objects.push_back(std::move(copy));
    fragment.copied_objects.push_back(index);
  }
  MoxelStatus status = make_ok();
  if ((options & kCopySections) != 0) status = copy_sections(view, top, left, bottom, right, out);
  if (status.ok && (options & kCopyOutlineGroups) != 0) {
    status = copy_outline_groups(view, top, left, bottom, right, kind, out);
  }
  if (status.ok && (options & kCopyNamedAreas) != 0) {
    status = copy_named_areas(view, top, left, bottom, right, out);
  }
  if (!status.ok) return fail(status.code.c_str());
  if ((options & kCopyPageBreaks) != 0) {
    for (const uint32_t line : view.row_page_breaks) {
      if (kind == kSelectionTable || (line >= top && line <= bottom)) {
        out.row_page_breaks.push_back(line - top);
      }
    }
    for (const uint32_t line : view.column_page_breaks) {
      if (kind == kSelectionTable || (line >= left && line <= right)) {
        out.column_page_breaks.push_back(line - left);
      }
    }
  }
  fragment.status = make_ok();
  fragment.kind = kind;
  fragment.options = options;
  fragment.source_range = {top, left, bottom, right};
  return fragment;
}

}  // namespace pelmora77::moxel

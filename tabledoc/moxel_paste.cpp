// Fragment paste. The work splits into a planning phase that checks everything and prepares the
// new parts on copies (font table and font map included), and a commit phase that cannot fail.
#include "tabledoc/moxel_paste.h"

#include <algorithm>
#include <map>
#include <set>

#include "tabledoc/moxel_extent_internal.h"
#include "tabledoc/moxel_outline.h"

namespace pelmora77::moxel {
namespace {

using FontMap = std::map<uint32_t, uint32_t>;
using internal::span_inside;
using internal::spans_meet;

// Extends fonts with the source fonts it lacks and maps source references (numbers first, then
// positions) to destination numbers. On failure fonts may hold some of the appended fonts: callers
// pass a copy.
MoxelStatus plan_fonts(std::vector<MoxelFontEntry>& fonts,
                       const std::vector<MoxelFontEntry>& source_fonts, FontMap& map) {
  uint64_t next = 0;
  for (const auto& font : fonts) next = std::max<uint64_t>(next, uint64_t{font.number} + 1);
  std::vector<uint32_t> numbers;
  numbers.reserve(source_fonts.size());
  for (const auto& source : source_fonts) {
    const auto same = std::find_if(fonts.begin(), fonts.end(), [&](const MoxelFontEntry& font) {
      return font.description == source.description;
    });
    uint32_t number = 0;
    if (same != fonts.end()) {
      number = same->number;
    } else {
      if (next > 65534) return make_error("moxel-font-limit");
      MoxelFontEntry added = source;
      added.number = static_cast<uint32_t>(next++);
      number = added.number;
      fonts.push_back(std::move(added));
    }
    map.emplace(source.number, number);
    numbers.push_back(number);
  }
  for (uint32_t position = 0; position < numbers.size(); ++position) {
    map.emplace(position, numbers[position]);
  }
  return make_ok();
}

void remap_font(MoxelBinaryCell& cell, const FontMap& map) {
  if ((cell.mask & kMaskFontFace) == 0) return;
  const auto found = map.find(cell.font_number);
  if (found != map.end()) cell.font_number = static_cast<uint16_t>(found->second);
}

template <typename Pred>
void erase_if_vector(auto& container, Pred pred) {
  container.erase(std::remove_if(container.begin(), container.end(), pred), container.end());
}

bool break_overflows(const std::vector<uint32_t>& breaks, uint32_t shift) {
  return std::any_of(breaks.begin(), breaks.end(),
                     [shift](uint32_t line) { return uint64_t{line} + shift > 0xFFFFFFFFull; });
}

}  // namespace

bool outline_replaced_by_paste(const PastedRange& range, uint32_t outline_axes,
                               const MoxelOutlineGroup& group) {
  const bool rows = group.axis == 0;
  if (outline_axes != 3 && outline_axes != (rows ? 1u : 2u)) return false;
  const uint32_t first = rows ? range.first_row : range.first_column;
  const uint32_t last = rows ? range.last_row : range.last_column;
  return first <= group.first && group.last <= last;
}

MoxelStatus merge_font_table(const MoxelDocumentView& view,
                             const std::vector<MoxelFontEntry>& source_fonts,
                             std::deque<MoxelBinaryCell>& cells,
                             std::vector<MoxelBinaryObject>& objects) {
  std::vector<MoxelFontEntry> fonts = view.fonts;
  FontMap map;
  MoxelStatus status = plan_fonts(fonts, source_fonts, map);
  if (!status.ok) return status;
  view.fonts = std::move(fonts);
  for (auto& cell : cells) remap_font(cell, map);
  for (auto& object : objects) remap_font(object.cell, map);
  return status;
}

MoxelPasteOutcome paste_fragment(const MoxelDocumentView& view,
                                 std::vector<MoxelBinaryObject>& objects,
                                 const MoxelFragment& fragment, uint32_t dr, uint32_t dc,
                                 bool allow_beyond) {
  MoxelPasteOutcome outcome;
  const auto fail = [&outcome](MoxelStatus status) {
    outcome.status = std::move(status);
    outcome.kept_objects.clear();
    return std::move(outcome);
  };
  if (!fragment.status.ok) return fail(fragment.status);
  const MoxelBinaryDocument& source = fragment.document;
  const uint32_t rows = source.row_count;
  const uint32_t columns = source.column_count;
  const uint32_t kind = fragment.kind;
  const uint32_t options = fragment.options;
  if (rows == 0 || columns == 0 || dr > kMaxCount - std::min(rows, kMaxCount) ||
      dc > kMaxCount - std::min(columns, kMaxCount) ||
      !is_valid_range(view, dr, dc, dr + rows - 1, dc + columns - 1, allow_beyond)) {
    return fail(make_error("moxel-paste-range-invalid"));
  }
  const uint32_t bottom = dr + rows - 1;
  const uint32_t right = dc + columns - 1;
  const uint32_t new_rows = std::max(view.row_count, dr + rows);
  const uint32_t new_columns = std::max(view.column_count, dc + columns);

  std::vector<MoxelOutlineGroup> groups;
  if ((options & kCopyOutlineGroups) != 0) {
    if (view.outline_groups == nullptr || kind == kSelectionRectangle) {
      return fail(make_error("moxel-paste-outlines-requires-axis-selection"));
    }
    const auto axis_kind = [](uint32_t axis) {
      return axis == 0 ? kSelectionRows : kSelectionColumns;
    };
    const PastedRange pasted{dr, dc, bottom, right};
    for (const auto& group : *view.outline_groups) {
      const bool takes_part = kind == kSelectionTable || kind == axis_kind(group.axis);
      const uint32_t lo = group.axis == 0 ? dr : dc;
      const uint32_t hi = group.axis == 0 ? bottom : right;
      if (takes_part && spans_meet(group.first, group.last, lo, hi) &&
          !span_inside(group.first, group.last, lo, hi)) {
        return fail(make_error("moxel-paste-outline-boundary-conflict"));
      }
      // Groups inside the pasted span give way to the fragment's own.
      if (!outline_replaced_by_paste(pasted, kind, group)) groups.push_back(group);
    }
    for (const auto& group : source.outline_groups) {
      if (kind != kSelectionTable && kind != axis_kind(group.axis)) {
        return fail(make_error("moxel-paste-outline-axis-conflict"));
      }
      MoxelOutlineGroup shifted = group;
      const uint32_t shift = group.axis == 0 ? dr : dc;
      shifted.first += shift;
      shifted.last += shift;
      groups.push_back(shifted);
    }
    MoxelStatus status = validate_outline_groups(groups, new_rows, new_columns);
    if (!status.ok) return fail(status);
  }
  for (const auto& merge : view.merges) {
    if (spans_meet(merge.top, merge.bottom, dr, bottom) &&
        spans_meet(merge.left, merge.right, dc, right) &&
        !(span_inside(merge.top, merge.bottom, dr, bottom) &&
          span_inside(merge.left, merge.right, dc, right))) {
      return fail(make_error("moxel-paste-merge-boundary-conflict"));
    }
  }
  for (uint32_t index = 0; index < objects.size(); ++index) {
    const MoxelBinaryObject& object = objects[index];
    if (!internal::object_meets(object, dr, dc, bottom, right)) {
      outcome.kept_objects.push_back(index);
      continue;
    }
    if (!internal::object_inside(object, dr, dc, bottom, right)) {
      return fail(make_error("moxel-paste-object-boundary-conflict"));
    }
  }
  std::set<std::u16string> names;
  for (const auto* collection : view.section_collections) {
    for (const auto& section : *collection) names.insert(fold_name_case(section.name));
  }
  for (const auto& section : source.sections) {
    if (!names.insert(fold_name_case(section.name)).second) {
      return fail(make_error("moxel-paste-section-name-conflict"));
    }
  }
  names.clear();
  for (const auto& area : view.named_areas) names.insert(fold_name_case(area.name));
  for (const auto& area : source.named_areas) {
    if (!names.insert(fold_name_case(area.name)).second) {
      return fail(make_error("moxel-paste-area-name-conflict"));
    }
  }
  const bool whole = kind == kSelectionTable && dr == 0 && dc == 0 && rows >= view.row_count &&
                     columns >= view.column_count;
  std::deque<MoxelBinaryCell> cells;
  std::vector<MoxelBinaryObject> new_objects = source.objects;
  if (kind == kSelectionTable && !whole) {
    if (uint64_t{rows} * columns > kMaxCount) {
      return fail(make_error("moxel-paste-materialization-limit"));
    }
    MoxelBinaryDocument baked = source;
    materialize_cells(make_document_view(baked), 0, 0, rows - 1, columns - 1, cells);
  } else {
    cells = source.cells;
  }
  // The font table and every record's font are settled here, before anything changes; the row and
  // column formats and the table format need no fonts beyond the fragment's own.
  std::vector<MoxelFontEntry> fonts = view.fonts;
  FontMap font_map;
  MoxelStatus status = plan_fonts(fonts, source.fonts, font_map);
  if (!status.ok) return fail(status);
  const bool breaks = (options & kCopyPageBreaks) != 0;
  if (breaks && (break_overflows(source.row_page_breaks, dr) ||
                 break_overflows(source.column_page_breaks, dc))) {
    return fail(make_error("moxel-break-coordinate-overflow"));
  }

  // Commit: nothing below can fail.
  view.fonts = std::move(fonts);
  for (auto& cell : cells) remap_font(cell, font_map);
  for (auto& object : new_objects) remap_font(object.cell, font_map);
  if (whole) {
    view.table_format = source.table_format;
    remap_font(view.table_format, font_map);
  }
  const auto inside_target = [&](uint32_t row, uint32_t column) {
    return row >= dr && row <= bottom && column >= dc && column <= right;
  };
  erase_if_vector(view.cells,
                  [&](const MoxelBinaryCell& c) { return inside_target(c.row, c.column); });
  for (auto& cell : cells) {
    cell.row += dr;
    cell.column += dc;
    view.cells.push_back(std::move(cell));
  }
  erase_if_vector(view.merges, [&](const MoxelMerge& m) {
    return span_inside(m.top, m.bottom, dr, bottom) && span_inside(m.left, m.right, dc, right);
  });
  for (const auto& merge : source.merges) {
    view.merges.push_back({merge.left + dc, merge.top + dr, merge.right + dc, merge.bottom + dr});
  }
  std::vector<MoxelBinaryObject> kept;
  kept.reserve(outcome.kept_objects.size() + new_objects.size());
  for (const uint32_t index : outcome.kept_objects) kept.push_back(std::move(objects[index]));
  for (auto& object : new_objects) {
    object.top_row += dr;
    object.bottom_row += dr;
    object.left_column += dc;
    object.right_column += dc;
    kept.push_back(std::move(object));
  }
  objects = std::move(kept);
  const bool row_axis = kind == kSelectionTable || kind == kSelectionRows;
  const bool column_axis = kind == kSelectionTable || kind == kSelectionColumns;
  if (row_axis) {
    erase_if_vector(view.row_heights,
                    [&](const auto& p) { return p.first >= dr && p.first <= bottom; });
    for (const auto& [row, height] : source.row_heights)
      view.row_heights.emplace_back(row + dr, height);
    erase_if_vector(view.row_formats,
                    [&](const auto& f) { return f.row >= dr && f.row <= bottom; });
    for (MoxelBinaryCell format : source.row_formats) {
      remap_font(format, font_map);
      format.row += dr;
      view.row_formats.push_back(std::move(format));
    }
  }
  if (column_axis) {
    erase_if_vector(view.column_widths,
                    [&](const auto& p) { return p.first >= dc && p.first <= right; });
    for (const auto& [column, width] : source.column_widths) {
      view.column_widths.emplace_back(column + dc, width);
    }
    erase_if_vector(view.column_formats,
                    [&](const auto& f) { return f.column >= dc && f.column <= right; });
    for (MoxelBinaryCell format : source.column_formats) {
      remap_font(format, font_map);
      format.column += dc;
      view.column_formats.push_back(std::move(format));
    }
  }
  for (MoxelSection section : source.sections) {
    const uint32_t shift = section.axis == 0 ? dr : dc;
    section.first += shift;
    section.last += shift;
    auto* collection = view.section_collections.size() == 2
                           ? view.section_collections[section.axis == 0 ? 0 : 1]
                           : view.section_collections.front();
    collection->push_back(std::move(section));
  }
  for (MoxelNamedArea area : source.named_areas) {
    if (area.kind == 1 || area.kind == 3) {
      area.top += static_cast<int32_t>(dr);
      area.bottom += static_cast<int32_t>(dr);
    }
    if (area.kind == 2 || area.kind == 3) {
      area.left += static_cast<int32_t>(dc);
      area.right += static_cast<int32_t>(dc);
    }
    view.named_areas.push_back(std::move(area));
  }
  if (breaks) {
    erase_if_vector(view.row_page_breaks, [&](uint32_t b) { return b >= dr && b <= bottom; });
    erase_if_vector(view.column_page_breaks, [&](uint32_t b) { return b >= dc && b <= right; });
    for (const uint32_t line : source.row_page_breaks) view.row_page_breaks.push_back(line + dr);
    for (const uint32_t line : source.column_page_breaks) {
      view.column_page_breaks.push_back(line + dc);
    }
  }
  view.row_count = new_rows;
  view.column_count = new_columns;
  if ((options & kCopyOutlineGroups) != 0) *view.outline_groups = std::move(groups);
  outcome.status = make_ok();
  return outcome;
}

}  // namespace pelmora77::moxel

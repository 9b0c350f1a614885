// List header layout of fixed columns and anchored control geometry.
#include "metadata/forms/list_header_layout.h"

#include <algorithm>

namespace pelmora77::form {

ListHeaderLayout build_list_header_layout(const ObjectFormDescription& description,
                                          int32_t browse_index) {
  ListHeaderLayout layout;
  for (size_t index = 0; index < description.controls.size(); ++index) {
    const FormControl& control = description.controls[index];
    if (!control.fixed || !control.visible) continue;
    if (control.control_class == u"19" || control.data_path == u"Пиктограмма") continue;
    if (browse_index != -1 && control.browse_index != browse_index && control.browse_index != -1) {
      continue;
    }
    if (layout.columns.empty() || control.column_placement == 0) {
      layout.columns.push_back({0, {HeaderRow{}}});
    } else if (control.column_placement == 2 || layout.columns.back().rows.empty()) {
      layout.columns.back().rows.push_back({});
    }
    HeaderColumn& column = layout.columns.back();
    HeaderRow& row = column.rows.back();
    const HeaderCell cell{static_cast<int32_t>(index), row.width, std::max(control.w, 1)};
    row.cells.push_back(cell);
    row.width += cell.width;
    column.width = std::max(column.width, row.width);
    layout.max_rows = std::max(layout.max_rows, static_cast<int32_t>(column.rows.size()));
  }
  return layout;
}

ListHeaderLayout filter_list_header_layout(const ListHeaderLayout& layout,
                                           const std::function<bool(int32_t)>& keep) {
  ListHeaderLayout filtered = layout;
  filtered.max_rows = 1;
  for (HeaderColumn& column : filtered.columns) {
    column.width = 0;
    for (HeaderRow& row : column.rows) {
      std::erase_if(row.cells, [&](const HeaderCell& cell) { return !keep(cell.control_index); });
      row.width = 0;
      for (HeaderCell& cell : row.cells) {
        cell.offset = row.width;
        row.width += cell.width;
      }
      column.width = std::max(column.width, row.width);
    }
    std::erase_if(column.rows, [](const HeaderRow& row) { return row.cells.empty(); });
    filtered.max_rows = std::max(filtered.max_rows, static_cast<int32_t>(column.rows.size()));
  }
  return filtered;
}

std::vector<bool> list_header_visibility(const ListHeaderLayout& layout, size_t count,
                                         const std::function<std::optional<bool>(int32_t)>& query) {
  std::vector<bool> visible(count, true);
  for (const HeaderColumn& column : layout.columns) {
    const auto first_row = std::find_if(column.rows.begin(), column.rows.end(),
                                        [](const HeaderRow& row) { return !row.cells.empty(); });
    if (first_row == column.rows.end()) continue;
    const bool column_default = query(first_row->cells.front().control_index).value_or(true);
    for (const HeaderRow& row : column.rows) {
      for (const HeaderCell& cell : row.cells) {
        // An index outside the controls has no bit to set.
        if (cell.control_index < 0 || static_cast<size_t>(cell.control_index) >= count) continue;
        visible[cell.control_index] = query(cell.control_index).value_or(column_default);
      }
    }
  }
  return visible;
}

AnchoredRect make_anchored_rect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t parent_width,
                                int32_t parent_height, bool anchor_left, bool anchor_right,
                                bool anchor_top, bool anchor_bottom) {
  AnchoredRect rect;
  rect.x = x;
  rect.y = y;
  rect.w = w;
  rect.h = h;
  rect.right_gap = parent_width - w - x;
  rect.bottom_gap = parent_height - h - y;
  rect.anchor_left = anchor_left;
  rect.anchor_right = anchor_right;
  rect.anchor_top = anchor_top;
  rect.anchor_bottom = anchor_bottom;
  return rect;
}

PlacedRect place_anchored_rect(const AnchoredRect& rect, int32_t parent_width,
                               int32_t parent_height) {
  PlacedRect placed{rect.x, rect.y, std::max(rect.w, 1), std::max(rect.h, 1)};
  if (rect.anchor_right) {
    if (rect.anchor_left) {
      placed.w = std::max(parent_width - rect.x - rect.right_gap, 1);
    } else {
      placed.x = std::max(parent_width - placed.w - rect.right_gap, 0);
    }
  }
  if (rect.anchor_bottom) {
    if (rect.anchor_top) {
      placed.h = std::max(parent_height - rect.y - rect.bottom_gap, 1);
    } else {
      placed.y = std::max(parent_height - placed.h - rect.bottom_gap, 0);
    }
  }
  return placed;
}

}  // namespace pelmora77::form

// The header of a list built from its fixed columns: a column may stack several lines and a
// line several cells side by side. Also the geometry that keeps a control attached to the edges
// of a resizable window.
#pragma once

#include "metadata/forms/object_form.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pelmora77::form {

struct HeaderCell {
  int32_t control_index = 0;  // in the description's controls
  int32_t offset = 0;         // start within its line
  int32_t width = 0;
  friend bool operator==(const HeaderCell&, const HeaderCell&) = default;
};

struct HeaderRow {
  int32_t width = 0;  // the sum of its cells' widths
  std::vector<HeaderCell> cells;
  friend bool operator==(const HeaderRow&, const HeaderRow&) = default;
};

struct HeaderColumn {
  int32_t width = 0;  // the widest line
  std::vector<HeaderRow> rows;
  friend bool operator==(const HeaderColumn&, const HeaderColumn&) = default;
};

struct ListHeaderLayout {
  int32_t max_rows = 1;  // the most lines of any column, at least 1
  std::vector<HeaderColumn> columns;
  friend bool operator==(const ListHeaderLayout&, const ListHeaderLayout&) = default;
};

struct AnchoredRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
  int32_t right_gap = 0;   // from the control's right edge to the parent's
  int32_t bottom_gap = 0;  // from the control's bottom edge to the parent's
  uint8_t anchor_left = 0;
  uint8_t anchor_right = 0;
  uint8_t anchor_top = 0;
  uint8_t anchor_bottom = 0;
};

struct PlacedRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
  friend bool operator==(const PlacedRect&, const PlacedRect&) = default;
};

// The visible fixed columns of the browse control (any browse control for -1), without the
// icon column, arranged by their column placement.
ListHeaderLayout build_list_header_layout(const ObjectFormDescription& description,
                                          int32_t browse_index);
// The cells `keep` accepts, offsets and widths recomputed, empty lines removed.
ListHeaderLayout filter_list_header_layout(const ListHeaderLayout& layout,
                                           const std::function<bool(int32_t)>& keep);
// One bit per control, set unless hidden: a cell without an answer of its own follows the
// answer for its column's first cell (shown when that has none either).
std::vector<bool> list_header_visibility(const ListHeaderLayout& layout, size_t count,
                                         const std::function<std::optional<bool>(int32_t)>& query);

AnchoredRect make_anchored_rect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t parent_width,
                                int32_t parent_height, bool anchor_left, bool anchor_right,
                                bool anchor_top, bool anchor_bottom);
// Where the control goes in a parent of the new size: anchored to both edges it stretches, to
// the far edge only it moves; never narrower or lower than 1, never left of or above 0.
PlacedRect place_anchored_rect(const AnchoredRect& rect, int32_t parent_width,
                               int32_t parent_height);

}  // namespace pelmora77::form

// Layout arithmetic of the classic workspace, top-level arrangements and the shell's client area.
#include "app/shell/workspace_layout.h"

#include <algorithm>

namespace pelmora77 {
namespace {

LayoutRect rect_of(int32_t left, int32_t top, int32_t width, int32_t height) {
  return {left, top, left + width, top + height};
}

// One axis of fitting a normal rectangle: the size and the start inside [start, end).
void fit_axis(int32_t start, int32_t end, int32_t default_size, int32_t position, int32_t size,
              int32_t* out_position, int32_t* out_size) {
  const int32_t extent = std::max(1, end - start);
  if (size < 1 || size > extent) size = std::min(extent, default_size);
  *out_size = size;
  *out_position = position > end - size ? end - size : std::max(start, position);
}

// One axis of a constrained request.
int32_t clamp_position(int32_t start, int32_t end, int32_t size, int32_t wanted) {
  return wanted > end - size ? end - size : std::max(start, wanted);
}

}  // namespace

int32_t minimized_strip_rows(int32_t host_width, size_t minimized) {
  if (minimized == 0 || host_width <= 0) return 0;
  const auto n = static_cast<int64_t>(minimized);
  const int64_t per_row = host_width / kMinimizedTileWidth;
  if (per_row < 2) return static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX));
  return static_cast<int32_t>((n + per_row - 1) / per_row);
}

LayoutRect workspace_area(const LayoutRect& client, size_t minimized, bool exclude_strip) {
  if (!exclude_strip) return client;
  const int64_t rows = minimized_strip_rows(client.width(), minimized);
  const int64_t strip =
      std::min<int64_t>(rows * kMinimizedTileHeight, std::max(0, client.height()));
  LayoutRect area = client;
  area.bottom -= static_cast<int32_t>(strip);
  return area;
}

LayoutRect minimized_tile(const LayoutRect& client, size_t index, size_t minimized) {
  const int32_t rows = minimized_strip_rows(client.width(), minimized);
  if (rows == 0 || index >= minimized) return {};
  const int32_t per_row = std::max(1, client.width() / kMinimizedTileWidth);
  const int32_t width = per_row < 2 ? client.width() : kMinimizedTileWidth;
  const int32_t strip_top = workspace_area(client, minimized, true).bottom;
  const auto row = static_cast<int32_t>(index / static_cast<size_t>(per_row < 2 ? 1 : per_row));
  const auto column = static_cast<int32_t>(per_row < 2 ? 0 : index % static_cast<size_t>(per_row));
  return rect_of(client.left + column * width, strip_top + row * kMinimizedTileHeight, width,
                 kMinimizedTileHeight);
}

LayoutRect fit_normal_rect(const LayoutRect& rect, const LayoutRect& area) {
  int32_t x = 0, y = 0, width = 0, height = 0;
  fit_axis(area.left, area.right, kDefaultManagedWidth, rect.left, rect.width(), &x, &width);
  fit_axis(area.top, area.bottom, kDefaultManagedHeight, rect.top, rect.height(), &y, &height);
  return rect_of(x, y, width, height);
}

int32_t tile_columns(size_t n) {
  int32_t columns = 1;
  while (static_cast<size_t>(columns) * static_cast<size_t>(columns) < n) ++columns;
  return columns;
}

std::vector<LayoutRect> tile_cells(const LayoutRect& area, size_t n) {
  std::vector<LayoutRect> cells;
  if (n == 0) return cells;
  const int32_t columns = tile_columns(n);
  const auto rows =
      static_cast<int32_t>((n + static_cast<size_t>(columns) - 1) / static_cast<size_t>(columns));
  const int32_t cell_width = std::max(1, area.width() / columns);
  const int32_t cell_height = std::max(1, area.height() / rows);
  for (size_t i = 0; i < n; ++i) {
    const auto column = static_cast<int32_t>(i % static_cast<size_t>(columns));
    const auto row = static_cast<int32_t>(i / static_cast<size_t>(columns));
    LayoutRect cell;
    cell.left = area.left + column * cell_width;
    cell.top = area.top + row * cell_height;
    cell.right = column == columns - 1 ? area.right : area.left + (column + 1) * cell_width;
    cell.bottom = row == rows - 1 ? area.bottom : area.top + (row + 1) * cell_height;
    cells.push_back(cell);
  }
  return cells;
}

WindowPosRequest constrain_window_pos(const LayoutRect& current, WindowPosRequest request,
                                      const LayoutRect& area) {
  if (request.no_move && request.no_size) return request;
  const int32_t wanted_width = request.no_size ? current.width() : request.width;
  const int32_t wanted_height = request.no_size ? current.height() : request.height;
  const int32_t wanted_x = request.no_move ? current.left : request.x;
  const int32_t wanted_y = request.no_move ? current.top : request.y;
  const int32_t width = std::min(std::max(wanted_width, 1), std::max(1, area.width()));
  const int32_t height = std::min(std::max(wanted_height, 1), std::max(1, area.height()));
  const int32_t x = clamp_position(area.left, area.right, width, wanted_x);
  const int32_t y = clamp_position(area.top, area.bottom, height, wanted_y);
  if (!request.no_move) {
    request.x = x;
    request.y = y;
  }
  if (!request.no_size) {
    request.width = width;
    request.height = height;
    if (request.no_move && (x != current.left || y != current.top)) {
      request.no_move = false;
      request.x = x;
      request.y = y;
    }
  }
  return request;
}

std::vector<LayoutRect> arrange_top_level_windows(const LayoutRect& work_area, size_t n,
                                                  bool tile) {
  std::vector<LayoutRect> placed;
  if (n == 0) return placed;
  const int32_t width = work_area.width();
  const int32_t height = work_area.height();
  if (tile) {
    const int32_t columns = tile_columns(n);
    const auto rows =
        static_cast<int32_t>((n + static_cast<size_t>(columns) - 1) / static_cast<size_t>(columns));
    const int32_t cell_width = std::max(1, width / columns);
    const int32_t cell_height = std::max(1, height / rows);
    for (size_t i = 0; i < n; ++i) {
      const auto column = static_cast<int32_t>(i % static_cast<size_t>(columns));
      const auto row = static_cast<int32_t>(i / static_cast<size_t>(columns));
      placed.push_back(rect_of(work_area.left + column * cell_width,
                               work_area.top + row * cell_height, cell_width, cell_height));
    }
    return placed;
  }
  const int32_t window_width = std::min(std::max(320, width * 3 / 4), width);
  const int32_t window_height = std::min(std::max(240, height * 3 / 4), height);
  const int32_t steps = std::min(height - window_height, width - window_width) / 28;
  const int32_t period = steps <= 0 ? 1 : steps + 1;
  for (size_t i = 0; i < n; ++i) {
    const auto offset = static_cast<int32_t>(i % static_cast<size_t>(period)) * 28;
    placed.push_back(
        rect_of(work_area.left + offset, work_area.top + offset, window_width, window_height));
  }
  return placed;
}

ShellLayout compute_shell_layout(const ShellLayoutInput& in) {
  ShellLayout out;
  const int32_t bottom = in.client_height;
  int32_t message_height = 0;
  if (in.message_in_panel) {
    const int32_t available = bottom - in.status_height - in.toolbar_height - 100;
    const int32_t wanted = std::max(available, 72);
    message_height = in.message_visible ? std::min(wanted, in.panel_preferred_height) : 0;
  } else {
    message_height = in.message_visible ? 112 : 0;
  }
  const int32_t tab = in.tab_row_height;
  out.message =
      rect_of(0, bottom - tab - message_height - in.status_height, in.client_width, message_height);
  const int32_t tabs_width = std::max(1, in.client_width - in.close_button_width);
  const int32_t tabs_top = bottom - tab - in.status_height;
  out.tabs = rect_of(0, tabs_top, tabs_width, tab);
  out.close_button = rect_of(tabs_width, tabs_top, in.close_button_width, tab);
  out.content =
      rect_of(0, in.toolbar_height, in.client_width,
              std::max(1, bottom - tab - message_height - in.status_height - in.toolbar_height));
  return out;
}

}  // namespace pelmora77

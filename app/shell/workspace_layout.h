// The arithmetic of the shell's window layout, kept apart from windows so that both builds test
// it: the minimized strip of the classic workspace, fitting and tiling its windows, clamping a
// move or resize to the workspace, arranging top-level windows on a work area, and the shell's
// client layout from top to bottom (toolbar, content, messages, window tabs, status bar).
//
// Promises: every function is pure; rectangles are (left, top, right, bottom) with exclusive
// right and bottom edges; no result has a width or height below 1 where a window is placed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelmora77 {

struct LayoutRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool operator==(const LayoutRect&) const = default;
};

inline constexpr int32_t kMinimizedTileWidth = 132;
inline constexpr int32_t kMinimizedTileHeight = 30;
// A window without a usable size is given at most this much of the workspace.
inline constexpr int32_t kDefaultManagedWidth = 860;
inline constexpr int32_t kDefaultManagedHeight = 600;

// Rows of the minimized strip: one per window when fewer than two tiles fit in a row.
int32_t minimized_strip_rows(int32_t host_width, size_t minimized);
// The host's client area, without the strip when asked and something is minimized.
LayoutRect workspace_area(const LayoutRect& client, size_t minimized, bool exclude_strip);
// The tile of the index-th minimized window, rows from the top of the strip.
LayoutRect minimized_tile(const LayoutRect& client, size_t index, size_t minimized);

// A managed window's normal rectangle fitted into the area (too large or empty sizes become the
// default size capped by the area; the window is pushed back inside).
LayoutRect fit_normal_rect(const LayoutRect& rect, const LayoutRect& area);
// Columns of a tiling of n windows: the smallest c with c * c >= n (at least 1).
int32_t tile_columns(size_t n);
// The cells of n windows tiled over the area; the last column and row reach the area's edges.
std::vector<LayoutRect> tile_cells(const LayoutRect& area, size_t n);

// A move or resize request of a managed window (host client coordinates).
struct WindowPosRequest {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool no_move = false;
  bool no_size = false;
  bool operator==(const WindowPosRequest&) const = default;
};
// Keeps a normal window inside the workspace area: sizes are clamped to it, positions pushed
// back; a sizing request whose clamped position moves loses no_move.
WindowPosRequest constrain_window_pos(const LayoutRect& current, WindowPosRequest request,
                                      const LayoutRect& area);

// Rectangles of n top-level windows arranged on a work area, tiled or cascaded.
std::vector<LayoutRect> arrange_top_level_windows(const LayoutRect& work_area, size_t n, bool tile);

// What the shell's client layout needs to know of its children.
struct ShellLayoutInput {
  int32_t client_width = 0;
  int32_t client_height = 0;
  int32_t toolbar_height = 0;
  int32_t status_height = 0;
  bool message_in_panel = true;  // the edit sits in a message panel
  bool message_visible = false;
  int32_t panel_preferred_height = 0;
  int32_t tab_row_height = 0;
  int32_t close_button_width = 1;
};
struct ShellLayout {
  LayoutRect content;
  LayoutRect message;
  LayoutRect tabs;
  LayoutRect close_button;
};
ShellLayout compute_shell_layout(const ShellLayoutInput& input);

}  // namespace pelmora77

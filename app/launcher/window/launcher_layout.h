// Positions of the launcher's controls for a client size and DPI. Pure arithmetic, so that
// the layout is tested without a window; the window code only places controls on these rows.
#pragma once

#include <cstdint>

namespace pelmora77 {

struct LauncherLayout {
  int32_t margin = 0;
  int32_t row_height = 0;
  int32_t column_gap = 0;
  int32_t button_gap = 0;
  int32_t button_height = 0;
  int32_t group_gap = 0;
  int32_t edit_height = 0;
  int32_t check_height = 0;
  int32_t column_width = 0;  // right column
  int32_t list_width = 0;
  int32_t right_x = 0;
  int32_t button_width = 0;  // of the three list buttons
  int32_t top = 0;           // content top
  int32_t list_height = 0;
  int32_t bottom_y = 0;       // the exit button's row
  int32_t y[10] = {};         // y[1] .. y[9]: rows of the right column
  int32_t status_height = 0;  // the Src status block
  int32_t external_y = 0;     // first external-report row (0 without it)
  int32_t external_height = 0;
  int32_t required_height = 0;
  int32_t client_height = 0;
};

// MulDiv(value, dpi, 96) with rounding to nearest, as Windows does.
int32_t scale_for_dpi(int32_t value, uint32_t dpi);

LauncherLayout compute_launcher_layout(uint32_t dpi, bool external_report_row, int32_t client_width,
                                       int32_t client_height);

// The launcher's client width and its minimum client height at 96 DPI (the tray rows included
// in external-report mode); window code turns them into outer sizes at a window's DPI.
inline constexpr int32_t kLauncherClientWidth = 640;
int32_t launcher_minimum_client_height(bool external_report_row);

}  // namespace pelmora77

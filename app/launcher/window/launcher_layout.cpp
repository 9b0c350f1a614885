#include "app/launcher/window/launcher_layout.h"

#include <algorithm>

namespace pelmora77 {

int32_t scale_for_dpi(int32_t value, uint32_t dpi) {
  if (dpi == 0) dpi = 96;
  const int64_t product = static_cast<int64_t>(value) * dpi;
  const int64_t half = product >= 0 ? 48 : -48;
  return static_cast<int32_t>((product + half) / 96);
}

LauncherLayout compute_launcher_layout(uint32_t dpi, bool external_report_row, int32_t client_width,
                                       int32_t client_height) {
  LauncherLayout l;
  l.margin = scale_for_dpi(12, dpi);
  l.row_height = scale_for_dpi(20, dpi);
  l.column_gap = scale_for_dpi(16, dpi);
  l.button_gap = scale_for_dpi(8, dpi);
  l.button_height = scale_for_dpi(28, dpi);
  l.group_gap = scale_for_dpi(8, dpi);
  l.edit_height = scale_for_dpi(22, dpi);
  l.check_height = scale_for_dpi(20, dpi);
  l.column_width = scale_for_dpi(296, dpi);
  const int32_t six = scale_for_dpi(6, dpi);
  const int32_t eighteen = scale_for_dpi(18, dpi);
  l.list_width = std::max(1, client_width - 2 * l.margin - l.column_width - l.column_gap);
  l.right_x = l.margin + l.list_width + l.column_gap;
  l.button_width = (l.column_width - 2 * l.button_gap) / 3;
  l.top = l.group_gap + l.row_height + l.margin;
  l.list_height = client_height - l.top - l.margin;
  l.bottom_y = client_height - l.button_height - l.margin;
  l.y[1] = l.top + l.group_gap + l.button_height;
  l.y[2] = l.y[1] + l.edit_height + six;
  l.y[3] = l.y[2] + l.edit_height + six;
  l.y[4] = l.y[3] + l.edit_height + eighteen;
  l.y[5] = l.y[4] + l.check_height + six;
  l.y[6] = l.y[5] + l.button_height + eighteen;
  l.y[7] = l.y[6] + l.check_height + six;
  l.y[8] = l.y[7] + l.edit_height + l.group_gap;
  l.y[9] = l.y[8] + l.group_gap + l.button_height;
  l.status_height = scale_for_dpi(48, dpi);
  int32_t last = l.y[9] + l.status_height;
  if (external_report_row) {
    l.external_height = scale_for_dpi(44, dpi);
    l.external_y = last + scale_for_dpi(12, dpi);
    last = l.external_y + l.external_height + six + l.external_height;
  }
  l.required_height = last + l.margin + l.button_height + scale_for_dpi(20, dpi);
  l.client_height = std::max(l.required_height, client_height);
  return l;
}

int32_t launcher_minimum_client_height(bool external_report_row) {
  return compute_launcher_layout(96, external_report_row, kLauncherClientWidth, 0).required_height;
}

}  // namespace pelmora77

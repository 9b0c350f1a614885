// The row of a context toolbar beside its optional companion (a search box), planned without
// windows: how wide the toolbar and the companion are, which trailing buttons fold into the
// overflow button "Ещё", and the row's height. Window code applies the plan
// (app/presentation/win32/context_toolbar.h).
//
// Promises: once one button overflows, every later button but separators overflows too;
// separators never overflow; nothing overflows when all buttons fit.
#pragma once

#include <cstdint>
#include <vector>

#include "app/presentation/command_glyphs.h"

namespace pelmora77::presentation {

struct ToolbarRowItem {
  int32_t width = 1;
  bool separator = false;
};

struct ToolbarRowInput {
  ToolbarMetrics metrics;  // of the applied style and labels
  int32_t dpi = 96;        // of the toolbar
  bool has_companion = false;
  int32_t available = 0;
  int32_t trailing_reserve_1 = 0;
  int32_t trailing_reserve_2 = 0;
  int32_t minimum_height = 0;
  int32_t maximum_companion_width = 0;  // 220 scaled when not positive
  std::vector<ToolbarRowItem> items;    // the shown buttons but the overflow button, in order
};

struct ToolbarRowPlan {
  int32_t toolbar_width = 0;
  int32_t companion_width = 0;
  int32_t companion_x = 0;  // from the row's left edge
  int32_t companion_height = 0;
  int32_t height = 0;
  std::vector<bool> overflow;  // per item
  bool shows_overflow_button = false;
};

ToolbarRowPlan plan_toolbar_row(const ToolbarRowInput& input);

}  // namespace pelmora77::presentation

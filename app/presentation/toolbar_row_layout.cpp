// Planning a context toolbar's row: companion width, toolbar width, overflow and height.
#include "app/presentation/toolbar_row_layout.h"

#include <algorithm>

namespace pelmora77::presentation {

ToolbarRowPlan plan_toolbar_row(const ToolbarRowInput& in) {
  ToolbarRowPlan plan;
  const auto scaled = [&in](int32_t value) { return scale_by_dpi(value, in.dpi); };
  const int32_t gap = scaled(6);
  const int32_t reserves = std::max(0, in.trailing_reserve_1) + std::max(0, in.trailing_reserve_2);
  const int32_t maximum =
      in.maximum_companion_width > 0 ? scaled(in.maximum_companion_width) : scaled(220);
  const int32_t minimum_companion = scaled(110);
  int32_t companion = 0;
  if (in.has_companion)
    companion = std::min(std::max(minimum_companion, in.available / 3), maximum);
  int64_t sum = 0;
  for (const ToolbarRowItem& item : in.items) sum += std::max(1, item.width);
  if (in.has_companion && in.available < sum + 2 * gap + companion + reserves) {
    companion = std::max<int32_t>(
        minimum_companion, std::min<int64_t>(companion, in.available - 2 * gap - sum - reserves));
  }
  const int32_t width =
      std::max(in.metrics.button_width, in.available - 2 * gap - companion - reserves);
  const int32_t budget = width - in.metrics.button_width;
  int64_t used = 0;
  bool overflowing = false;
  for (const ToolbarRowItem& item : in.items) {
    const int32_t item_width = std::max(1, item.width);
    const bool stays =
        width >= sum || item.separator || (!overflowing && used + item_width <= budget);
    if (stays) {
      used += item_width;
      plan.overflow.push_back(false);
      continue;
    }
    overflowing = true;
    plan.overflow.push_back(true);
    plan.shows_overflow_button = true;
  }
  plan.toolbar_width = width;
  plan.companion_width = companion;
  plan.height = std::max(in.metrics.button_height, std::max(scaled(24), in.minimum_height));
  plan.companion_height = std::max(scaled(24), in.minimum_height);
  plan.companion_x = in.available - companion - reserves - gap;
  return plan;
}

}  // namespace pelmora77::presentation

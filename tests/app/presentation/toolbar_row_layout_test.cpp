// The row of a context toolbar: everything fits, trailing buttons fold into "Ещё" (separators
// stay), and the companion search box keeps between 110 and its maximum (scaled).
#include "app/presentation/toolbar_row_layout.h"

#include <gtest/gtest.h>

namespace pelmora77::presentation {
namespace {

ToolbarRowInput row(int32_t available, std::vector<ToolbarRowItem> items, bool companion = false) {
  ToolbarRowInput input;
  input.metrics = toolbar_button_metrics(1, false, 96);  // 29 x 29
  input.available = available;
  input.items = std::move(items);
  input.has_companion = companion;
  return input;
}

TEST(ToolbarRowLayout, FoldingTrailingButtons) {
  const std::vector<ToolbarRowItem> items = {
      {29, false}, {29, false}, {8, true}, {29, false}, {29, false}};
  struct Case {
    const char* name;
    int32_t available;
    std::vector<bool> overflow;
    bool more;
  };
  const Case cases[] = {
      {"everything fits", 200, {false, false, false, false, false}, false},
      {"exactly fits", 124 + 12, {false, false, false, false, false}, false},
      {"the last two fold, the separator stays",
       12 + 29 + 29 + 29 + 8,
       {false, false, false, true, true},
       true},
      {"once one folds, all later ones fold",
       12 + 29 + 29 + 29 + 20,
       {false, false, false, true, true},
       true},
      {"nothing but the overflow button", 12 + 29, {true, true, false, true, true}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolbarRowPlan plan = plan_toolbar_row(row(c.available, items));
    EXPECT_EQ(plan.overflow, c.overflow);
    EXPECT_EQ(plan.shows_overflow_button, c.more);
    EXPECT_GE(plan.toolbar_width, 29);
    EXPECT_EQ(plan.height, 29);
  }
}

TEST(ToolbarRowLayout, CompanionWidth) {
  struct Case {
    int32_t available;
    int32_t dpi;
    int32_t maximum;
    int32_t width;
  };
  const Case cases[] = {
      {300, 96, 0, 110},    // a third would be narrower than 110
      {450, 96, 0, 150},    // a third
      {900, 96, 0, 220},    // the default maximum
      {900, 96, 180, 180},  // the given maximum
      {900, 144, 0, 300},   // a third at 144 DPI, below the scaled maximum 330
      {150, 96, 0, 110},    // too narrow: never below 110
  };
  for (const Case& c : cases) {
    ToolbarRowInput input = row(c.available, {{29, false}}, true);
    input.dpi = c.dpi;
    input.maximum_companion_width = c.maximum;
    const ToolbarRowPlan plan = plan_toolbar_row(input);
    EXPECT_EQ(plan.companion_width, c.width) << c.available << " " << c.dpi;
  }
  ToolbarRowInput input = row(600, {}, true);
  input.minimum_height = 40;
  const ToolbarRowPlan plan = plan_toolbar_row(input);
  EXPECT_EQ(plan.height, 40);
  EXPECT_EQ(plan.companion_height, 40);
  EXPECT_EQ(plan.companion_x, 600 - 200 - 6);
}

}  // namespace
}  // namespace pelmora77::presentation

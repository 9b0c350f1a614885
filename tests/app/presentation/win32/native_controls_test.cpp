// Fonts, metrics, font scopes and the button row of native controls at 96 DPI.
#include "app/presentation/win32/native_controls.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "app/presentation/form_font_size.h"
#include "app/presentation/win32/window_factory.h"

namespace pelmora77::presentation {
namespace {

class NativeControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 600, 300, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
  }
  void TearDown() override { DestroyWindow(owner); }
  HWND child(const wchar_t* text) {
    return create_native_control(0, L"BUTTON", text, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, owner,
                                 nullptr, nullptr, nullptr);
  }
  HWND owner = nullptr;
};

LONG font_height(HFONT font) {
  LOGFONTW description{};
  GetObjectW(font, sizeof(description), &description);
  return description.lfHeight;
}

TEST_F(NativeControlsTest, FormFontFollowsItsSizeAndScopesGiveTheirFont) {
  ASSERT_EQ(window_dpi(owner), 96u) << "these values are written for 96 DPI";
  EXPECT_EQ(font_height(window_font(owner)), -13);
  set_form_font_half_points(30);
  EXPECT_EQ(font_height(window_font(owner)), -20);
  set_form_font_half_points(20);

  HWND plain = child(L"plain");
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(plain, WM_GETFONT, 0, 0)), window_font(owner));
  EXPECT_EQ(GetWindowLongPtrW(plain, GWL_STYLE) & WS_CLIPSIBLINGS, 0);
  HFONT scoped = get_ui_font_for_dpi(96);
  {
    ChildFontScope outer(owner, scoped);
    HWND inside = child(L"inside");
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(inside, WM_GETFONT, 0, 0)), scoped);
    EXPECT_NE(GetWindowLongPtrW(inside, GWL_STYLE) & WS_CLIPSIBLINGS, 0);
    {
      ChildFontScope inner(owner, nullptr);
      EXPECT_EQ(child_font_scope(owner), &inner);
      HWND nulled = child(L"null font");
      EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(nulled, WM_GETFONT, 0, 0)), window_font(owner))
          << "a scope without a font leaves the form font";
    }
    EXPECT_EQ(child_font_scope(owner), &outer);
    refresh_owned_tree_fonts(owner);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(plain, WM_GETFONT, 0, 0)), scoped);
  }
  EXPECT_EQ(child_font_scope(owner), nullptr);
  EXPECT_EQ(owned_children(owner).size(), 3u);
}

TEST_F(NativeControlsTest, MetricsAndTheButtonRow) {
  const WindowMetrics metrics = window_font_metrics(owner);
  EXPECT_EQ(metrics.dpi, 96u);
  EXPECT_EQ(metrics.margin, 16);
  EXPECT_EQ(metrics.gap, 8);
  EXPECT_EQ(metrics.button_width, 78);
  const int fit = metrics.text_metrics.tmHeight + 8;
  EXPECT_EQ(scaled_control_height(owner, 24), std::max(24, fit));
  EXPECT_EQ(scaled_control_height(owner, 60), 60);
  EXPECT_EQ(theme().background, RGB(246, 248, 252));

  std::vector<HWND> buttons = {child(L"ОК"), child(L"Отмена"), child(L"Применить")};
  layout_button_row(owner, buttons, 10, 500);
  RECT rects[3];
  for (int i = 0; i < 3; ++i) {
    GetWindowRect(buttons[i], &rects[i]);
    MapWindowPoints(nullptr, owner, reinterpret_cast<POINT*>(&rects[i]), 2);
    EXPECT_EQ(rects[i].top, 10);
    EXPECT_GE(rects[i].right - rects[i].left, 78);
  }
  EXPECT_EQ(rects[2].right, 484);
  EXPECT_EQ(rects[2].left - rects[1].right, 8);
  EXPECT_EQ(rects[1].left - rects[0].right, 8);
  EXPECT_TRUE(fits_two_text_lines(nullptr, 100, 0));
  EXPECT_FALSE(fits_two_text_lines(nullptr, 10, 0));
}

}  // namespace
}  // namespace pelmora77::presentation

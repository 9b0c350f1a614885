#include <windows.h>

#include <gtest/gtest.h>

#include "app/launcher/window/win32/control_colours.h"
#include "app/presentation/win32/window_factory.h"

namespace pelmora77 {
namespace {

TEST(ControlColours, AnswersByMessageAndControl) {
  HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  HWND muted = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMutedTextControlId)),
                               nullptr, nullptr);
  HWND accent = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD, 0, 0, 10, 10, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kAccentTextControlId)),
                                nullptr, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  const WPARAM w = reinterpret_cast<WPARAM>(dc);

  EXPECT_FALSE(paint_control_background(WM_CTLCOLORSTATIC, 0, 0).second) << "no device context";
  EXPECT_FALSE(paint_control_background(WM_CTLCOLORSCROLLBAR, w, 0).second);
  EXPECT_FALSE(paint_control_background(WM_CTLCOLORDLG, w, 0).second);

  auto [edit_brush, edit_handled] = paint_control_background(WM_CTLCOLOREDIT, w, 0);
  EXPECT_TRUE(edit_handled);
  EXPECT_EQ(reinterpret_cast<HBRUSH>(edit_brush), white_background_brush());
  EXPECT_EQ(GetTextColor(dc), kNormalTextColour);

  const struct {
    UINT message;
    HWND control;
    COLORREF text;
  } cases[] = {
      {WM_CTLCOLORSTATIC, muted, RGB(120, 126, 134)},
      {WM_CTLCOLORBTN, accent, RGB(37, 99, 235)},
      {WM_CTLCOLORSTATIC, parent, kNormalTextColour},
  };
  for (const auto& c : cases) {
    auto [brush, handled] =
        paint_control_background(c.message, w, reinterpret_cast<LPARAM>(c.control));
    EXPECT_TRUE(handled);
    EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), presentation::interface_style_background_brush());
    EXPECT_EQ(GetTextColor(dc), c.text);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  }
  EXPECT_EQ(paint_control_background(WM_ERASEBKGND, w, 0).first, 1);
  DeleteDC(dc);
  DestroyWindow(parent);
}

}  // namespace
}  // namespace pelmora77

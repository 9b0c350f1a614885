#include "app/launcher/window/win32/control_colours.h"

#include "app/presentation/win32/window_factory.h"

namespace pelmora77 {
namespace {

COLORREF text_colour_for(HWND control) {
  switch (control != nullptr ? GetDlgCtrlID(control) : 0) {
    case kMutedTextControlId:
      return RGB(120, 126, 134);
    case kAccentTextControlId:
      return RGB(37, 99, 235);
    default:
      return kNormalTextColour;
  }
}

COLORREF style_background_colour() {
  return presentation::current_interface_style() == 0 ? RGB(240, 240, 240) : RGB(246, 248, 252);
}

}  // namespace

HBRUSH white_background_brush() {
  static const HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
  return brush;
}

std::pair<LRESULT, bool> paint_control_background(UINT message, WPARAM device_context,
                                                  LPARAM control) {
  HDC dc = reinterpret_cast<HDC>(device_context);
  if (dc == nullptr) return {0, false};
  switch (message) {
    case WM_ERASEBKGND: {
      RECT clip{};
      GetClipBox(dc, &clip);
      FillRect(dc, &clip, presentation::interface_style_background_brush());
      return {1, true};
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      SetTextColor(dc, kNormalTextColour);
      SetBkColor(dc, RGB(255, 255, 255));
      return {reinterpret_cast<LRESULT>(white_background_brush()), true};
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
      SetTextColor(dc, text_colour_for(reinterpret_cast<HWND>(control)));
      SetBkColor(dc, style_background_colour());
      SetBkMode(dc, TRANSPARENT);
      return {reinterpret_cast<LRESULT>(presentation::interface_style_background_brush()), true};
    default:
      return {0, false};
  }
}

}  // namespace pelmora77

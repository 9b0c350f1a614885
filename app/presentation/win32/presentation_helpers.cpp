// GDI+ start-up, the edit check of value-table views and the form picture strip subclass.
#include "app/presentation/win32/presentation_helpers.h"

#include <objidl.h>
// objidl.h first: the GDI+ headers need its property types under WIN32_LEAN_AND_MEAN.
#include <gdiplus.h>

#include <cstdlib>

#include "app/presentation/win32/window_factory.h"

namespace pelmora77::presentation {

uintptr_t ensure_gdiplus() {
  static const ULONG_PTR token = [] {
    ULONG_PTR started = 0;
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&started, &input, nullptr) != Gdiplus::Ok) return ULONG_PTR{0};
    std::atexit([] { Gdiplus::GdiplusShutdown(ensure_gdiplus()); });
    return started;
  }();
  return token;
}

}  // namespace pelmora77::presentation

namespace pelmora77 {
namespace {

constexpr wchar_t kStripProperty[] = L"Pelmora77.FormPictureStrip";
constexpr UINT_PTR kStripSubclass = 30696;

}  // namespace

bool value_table_view_accepts_edit(const IValueTableView& view) {
  if (!view.bound_table_resolves()) return false;
  HWND window = view.view_window();
  if (window == nullptr || !IsWindow(window) || !IsWindowEnabled(window)) return false;
  return view.edit_handler_can_edit();
}

bool install_form_picture_strip(HWND control, std::unique_ptr<FormPictureStrip>& strip) {
  if (control == nullptr || !IsWindow(control) || strip == nullptr) return false;
  if (!SetPropW(control, kStripProperty, strip.get())) return false;
  if (!SetWindowSubclass(control, form_picture_strip_proc, kStripSubclass, 0)) {
    RemovePropW(control, kStripProperty);
    return false;
  }
  strip.release();
  return true;
}

LRESULT CALLBACK form_picture_strip_proc(HWND window, UINT message, WPARAM w, LPARAM l, UINT_PTR,
                                         DWORD_PTR) {
  auto* strip = static_cast<FormPictureStrip*>(GetPropW(window, kStripProperty));
  if (message == WM_DPICHANGED_AFTERPARENT && strip != nullptr) {
    if (strip->rebuild) {
      strip->rebuild(*strip, presentation::scale_for_window_dpi(window, 16),
                     presentation::scale_for_window_dpi(window, 15));
    }
    InvalidateRect(window, nullptr, FALSE);
  } else if (message == WM_NCDESTROY) {
    RemovePropW(window, kStripProperty);
    RemoveWindowSubclass(window, form_picture_strip_proc, kStripSubclass);
    if (strip != nullptr) {
      if (strip->images != nullptr) ImageList_Destroy(strip->images);
      if (strip->bitmap != nullptr) DeleteObject(strip->bitmap);
      delete strip;
    }
  }
  return DefSubclassProc(window, message, w, l);
}

}  // namespace pelmora77

// The inactive mark of windows whose layout and redraw wait until they are shown again.
#include "app/presentation/win32/window_factory.h"

namespace pelmora77::presentation {
namespace {

constexpr wchar_t kInactiveProperty[] = L"Pelmora77.Presentation.Inactive";

}  // namespace

void set_window_inactive(HWND window, bool active) {
  if (window == nullptr || !IsWindow(window)) return;
  if (active) {
    RemovePropW(window, kInactiveProperty);
    return;
  }
  SetPropW(window, kInactiveProperty, reinterpret_cast<HANDLE>(1));
}

HWND find_inactive_ancestor(HWND window) {
  while (window != nullptr && IsWindow(window)) {
    if (GetPropW(window, kInactiveProperty) != nullptr) return window;
    if ((GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) == 0) return nullptr;
    window = GetParent(window);
  }
  return nullptr;
}

bool is_layout_active(HWND window) {
  return window != nullptr && IsWindow(window) && find_inactive_ancestor(window) == nullptr;
}

}  // namespace pelmora77::presentation

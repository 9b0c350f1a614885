// The window predicates of deferred placement and toolbar command state.
#include "app/shell/win32/shell_window_predicates.h"

#include <commctrl.h>

namespace pelmora77 {

bool placement_needed(HWND window, HWND parent, UINT flags, const RECT& target) {
  if (window == nullptr || !IsWindow(window) || parent == nullptr || GetParent(window) != parent)
    return false;
  if ((flags & ~static_cast<UINT>(SWP_NOZORDER | SWP_NOACTIVATE)) != 0) return true;
  RECT current{};
  if (!GetWindowRect(window, &current)) return true;
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&current), 2);
  return !EqualRect(&current, &target);
}

bool toolbar_command_available(HWND toolbar, int command) {
  if (command != 1305 && command != 1310) return false;
  if (toolbar == nullptr || !IsWindow(toolbar) || !IsWindowVisible(toolbar) ||
      !IsWindowEnabled(toolbar))
    return false;
  if (SendMessageW(toolbar, TB_COMMANDTOINDEX, static_cast<WPARAM>(command), 0) < 0) return false;
  const LRESULT state = SendMessageW(toolbar, TB_GETSTATE, static_cast<WPARAM>(command), 0);
  return state != -1 && (state & TBSTATE_ENABLED) != 0 && (state & TBSTATE_HIDDEN) == 0;
}

}  // namespace pelmora77

// A small store of window placements: "placement-" + id as the text "left,top,right,bottom,max"
// in the UI-state key. The full UI-state store with monitor work areas replaces it later; this
// keeps the launcher where the user left it.
#include <algorithm>
#include <cstdio>

#include "app/launcher/state/user_registry.h"
#include "app/launcher/window/win32/launcher_window.h"

namespace pelmora77 {

bool restore_window_placement(const std::wstring& id, RECT& rect, bool& maximized) {
  const std::u16string name = u"placement-" + std::u16string(id.begin(), id.end());
  const auto text = user_registry().read_text(kUiStateKey, name, 128);
  if (!text) return false;
  const std::string narrow(text->begin(), text->end());
  long left = 0, top = 0, right = 0, bottom = 0;
  int max = 0;
  if (std::sscanf(narrow.c_str(), "%ld,%ld,%ld,%ld,%d", &left, &top, &right, &bottom, &max) != 5)
    return false;
  if (left >= right || top >= bottom || right - left > 20000 || bottom - top > 20000) return false;
  RECT candidate{left, top, right, bottom};
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(MonitorFromRect(&candidate, MONITOR_DEFAULTTONEAREST), &info)) return false;
  // Keep the window inside the nearest work area.
  const RECT work = info.rcWork;
  const LONG width = std::min(right - left, work.right - work.left);
  const LONG height = std::min(bottom - top, work.bottom - work.top);
  left = std::max(work.left, std::min(left, work.right - width));
  top = std::max(work.top, std::min(top, work.bottom - height));
  rect = {left, top, left + width, top + height};
  maximized = max != 0;
  return true;
}

void save_window_placement(HWND window, const std::wstring& id) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  if (!GetWindowPlacement(window, &placement)) return;
  const RECT& r = placement.rcNormalPosition;
  char text[96];
  std::snprintf(text, sizeof(text), "%ld,%ld,%ld,%ld,%d", static_cast<long>(r.left),
                static_cast<long>(r.top), static_cast<long>(r.right), static_cast<long>(r.bottom),
                placement.showCmd == SW_SHOWMAXIMIZED ? 1 : 0);
  const std::string narrow(text);
  const std::u16string name = u"placement-" + std::u16string(id.begin(), id.end());
  user_registry().write_text(kUiStateKey, name, std::u16string(narrow.begin(), narrow.end()));
}

}  // namespace pelmora77

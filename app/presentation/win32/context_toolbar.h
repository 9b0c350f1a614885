// Context toolbars: the command toolbar that cards, lists and built-in dialogs carry at their
// top. The layer restyles it for the interface style, DPI and label setting, lays it out in a
// row beside an optional companion (a search box) and folds the trailing buttons into the
// overflow button "Ещё" when the row is too narrow. Also the key forwarding subclass that sends
// a table-document viewer's navigation keys from its toolbar to the viewer, and the process's
// count of open popup menus (the shell does not start background work while one is open).
//
// Promises: a toolbar without the context toolbar property is ignored by layout, overflow and
// info tips (0 or false); restyling is skipped while DPI, style and labels are unchanged; the
// state is freed with the toolbar.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <vector>

#include "app/presentation/command_glyphs.h"

namespace pelmora77::presentation {

inline constexpr int kOverflowCommand = 45019;
inline constexpr int kOverflowImage = 21;

struct ContextToolbarState {
  HIMAGELIST image_set = nullptr;
  int interface_style = -1;
  bool labels = false;
  bool icons_only = false;
  int dpi = 0;
  std::vector<int> overflow;
};

// Popup menus of the program that are open now.
std::atomic<int>& open_popup_menus();

ToolbarMetrics toolbar_button_metrics(HWND window, int interface_style, bool labels);
void attach_context_toolbar(HWND toolbar, bool icons_only);
ContextToolbarState* context_toolbar_state(HWND toolbar);
void restyle_toolbar(HWND toolbar, ContextToolbarState& state);
int layout_context_toolbar(HWND toolbar, HWND companion, int x, int y, int available,
                           int trailing_reserve_1, int minimum_height, int trailing_reserve_2,
                           int maximum_companion_width);
bool show_context_toolbar_overflow(HWND owner, int command, HWND toolbar);
bool context_toolbar_info_tip(NMTBGETINFOTIPW* tip);
LRESULT CALLBACK toolbar_key_forwarding_proc(HWND window, UINT message, WPARAM w, LPARAM l,
                                             UINT_PTR id, DWORD_PTR data);

// The toolbar labels setting of the process (off unless the settings turn it on).
bool toolbar_labels_shown();

}  // namespace pelmora77::presentation

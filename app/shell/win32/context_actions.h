// The context-action menu of controls: a control's list of actions (caption and action) shown as
// a popup menu on a right click, the Applications key or Shift+F10; without a provider of its
// own a control offers "Копировать значение" for what lies under the point (the text of a list
// cell, a list or combo box item, a tree item, or the state of a check box). Also the small
// window checks and the caption colours of a card with unsaved changes.
//
// Promises:
//  - An action whose window went away while the menu was open is not run; the popup-menu count
//    is lowered again even when the action throws.
//  - A right click does not move the control's own selection.
//  - The property "Pelmora77.ContextActions" and the subclass are removed with the control.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pelmora77 {

struct ContextActionItem {
  std::u16string caption;
  std::function<void()> action;
};
using ContextActionList = std::vector<ContextActionItem>;

// What lies under the point of a control: an item (negative for none), a column (negative for
// none) or a tree item (null for none).
struct ControlHit {
  int32_t item = -1;
  int32_t sub_item = -1;
  HTREEITEM tree_item = nullptr;
};

// Fills the list for a point of the control (client coordinates; keyboard requests give the
// position of the control's current item).
using ContextActionProvider =
    std::function<void(HWND control, const ControlHit& hit, ContextActionList& actions)>;

// Shows the actions as a popup menu at the screen point and runs the chosen one; the chosen
// position (1-based) or 0.
int32_t show_context_action_menu(HWND window, int x, int y, const ContextActionList& actions);

// Gives the control its context-action menu; an empty provider offers the copy-value action.
// False when the control cannot be subclassed.
bool attach_context_actions(HWND control, ContextActionProvider provider);

// What lies under the client point of a list view, list box, combo box or tree view; for a
// keyboard request (point -1, -1) the current item.
ControlHit control_item_at_point(HWND control, POINT client_point, bool keyboard);

// Appends "Копировать значение" for the value under the hit, when the control shows one there.
void add_copy_value_action(HWND control, const ControlHit& hit, ContextActionList& actions);

// The whole text of a list view cell, up to 1,048,575 characters.
std::u16string list_view_item_text(HWND list_view, int item, int sub_item);

// Puts the text on the clipboard as Unicode text, owned by the window; false when it cannot.
bool copy_text_to_clipboard(HWND owner, const std::u16string& text);

// The window's class name equals the name exactly.
bool window_has_class(HWND window, const wchar_t* class_name);

// The caption colours of a card with unsaved changes (on) or the system's (off); false without
// the desktop window manager's colour attributes.
bool set_caption_change_colours(HWND window, bool on);

}  // namespace pelmora77

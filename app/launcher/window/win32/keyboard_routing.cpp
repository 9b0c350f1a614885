// The order in which keys reach their owners before the main loop translates them.
#include "app/launcher/window/win32/keyboard_routing.h"

#include "app/launcher/state/application_state.h"
#include "app/presentation/win32/window_factory.h"

namespace pelmora77 {
namespace {

bool is_pressed(int key) { return (GetKeyState(key) & 0x8000) != 0; }

bool ctrl_only() { return is_pressed(VK_CONTROL) && !is_pressed(VK_SHIFT) && !is_pressed(VK_MENU); }

bool offer(KeyboardRouter router, MSG& message) { return router != nullptr && router(message); }

}  // namespace

KeyboardRouters& keyboard_routers() {
  static KeyboardRouters routers;
  return routers;
}

bool route_card_keyboard(MSG& message, void* data) {
  const State* state = static_cast<const State*>(data);
  KeyboardRouters& routers = keyboard_routers();
  if (offer(routers.card, message) || offer(routers.list_card_tabular, message)) return true;
  const bool key_down = message.message == WM_KEYDOWN;
  if (key_down && message.wParam == VK_ESCAPE && routers.end_card_cell_editor != nullptr &&
      presentation::window_class_name(GetAncestor(message.hwnd, GA_ROOT)) ==
          L"Pelmora77ApplicationCard" &&
      routers.end_card_cell_editor(message)) {
    return true;
  }
  if (key_down && message.wParam == VK_F3 && ctrl_only()) {
    MSG search = message;
    search.wParam = 'F';
    if (offer(routers.table_search, search)) return true;
  }
  if (offer(routers.table_search, message)) return true;
  if (key_down && state != nullptr && (message.wParam == VK_F11 || message.wParam == VK_F12) &&
      ctrl_only()) {
    HWND shell = static_cast<HWND>(state->shell_window);
    if (shell != nullptr && IsWindow(shell) && IsWindowEnabled(shell)) {
      if ((message.lParam & (1 << 30)) == 0) {
        SendMessageW(shell, WM_COMMAND, message.wParam == VK_F11 ? 45016 : 45017, 0);
      }
      return true;
    }
  }
  return offer(routers.list_window, message) || offer(routers.form, message);
}

}  // namespace pelmora77

// Building the shell toolbar from the interface's panels and the picture strip.
#include "app/presentation/win32/shell_toolbar.h"

#include <commctrl.h>

#include <string>

#include "app/presentation/win32/native_controls.h"
#include "app/shell/interface_commands.h"
#include "app/shell/win32/shell_menus.h"

namespace pelmora77::presentation {
namespace {

// The layout's command list may switch a command off for this interface.
bool command_switched_off(const State& state, const std::u16string& command) {
  for (const interface_layout::InterfaceCommand& entry : state.user_layout.layout.commands) {
    if (entry.name == command) return !entry.visible;
  }
  return false;
}

bool add_button(HWND toolbar, HIMAGELIST images, State& state, const std::u16string& command,
                bool separator_pending) {
  const InterfaceCommandBinding* binding = bind_interface_command(state, command);
  if (binding == nullptr) return false;
  HBITMAP picture = menu_item_picture(state, command);
  if (picture == nullptr) return false;
  const int image = ImageList_Add(images, picture, nullptr);
  if (image < 0) return false;
  std::wstring caption(binding->caption.begin(), binding->caption.end());
  caption.push_back(L'\0');  // the string list ends with an empty string
  const LRESULT string =
      SendMessageW(toolbar, TB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(caption.c_str()));
  if (string < 0) return false;
  if (separator_pending) {
    TBBUTTON gap{};
    gap.fsState = TBSTATE_ENABLED;
    gap.fsStyle = BTNS_SEP;
    SendMessageW(toolbar, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&gap));
  }
  TBBUTTON button{};
  button.iBitmap = image;
  button.idCommand = binding->id;
  button.fsState = binding->enabled ? TBSTATE_ENABLED : 0;
  button.fsStyle = BTNS_BUTTON;
  button.iString = string;
  return SendMessageW(toolbar, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button)) != FALSE;
}

// Destroys the toolbar's image list with the toolbar.
LRESULT CALLBACK shell_toolbar_images_proc(HWND window, UINT message, WPARAM w, LPARAM l,
                                           UINT_PTR id, DWORD_PTR data) {
  if (message != WM_NCDESTROY) return DefSubclassProc(window, message, w, l);
  RemoveWindowSubclass(window, shell_toolbar_images_proc, id);
  const LRESULT result = DefSubclassProc(window, message, w, l);
  ImageList_Destroy(reinterpret_cast<HIMAGELIST>(data));
  return result;
}

}  // namespace

bool build_shell_toolbar(State& state, HWND shell) {
  HWND toolbar = create_plain_native_control(
      TOOLBARCLASSNAMEW, L"",
      WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER | CCS_TOP, 0, 0, 0, 0,
      shell, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kShellToolbarId)),
      GetModuleHandleW(nullptr), nullptr);
  state.shell_toolbar = toolbar;
  if (toolbar == nullptr) return false;
  SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageW(toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(16, 16));
  SendMessageW(toolbar, TB_SETMAXTEXTROWS, 0, 0);
  SendMessageW(toolbar, TB_SETBUTTONSIZE, 0, MAKELPARAM(24, 24));
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 8, 8);
  if (images == nullptr) return false;
  // The toolbar does not destroy its image list: the list goes with the toolbar.
  HIMAGELIST previous = reinterpret_cast<HIMAGELIST>(
      SendMessageW(toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images)));
  if (previous != nullptr) ImageList_Destroy(previous);
  SetWindowSubclass(toolbar, shell_toolbar_images_proc, kShellToolbarId,
                    reinterpret_cast<DWORD_PTR>(images));

  bool added = false;
  bool separator_pending = false;
  for (const interface_layout::Toolbar& panel : state.user_layout.layout.toolbars) {
    if (!panel.visible) continue;
    for (const interface_layout::ToolbarButton& button : panel.buttons) {
      if (button.separator) {
        if (added) separator_pending = true;
        continue;
      }
      if (!button.visible || !button.has_icon) continue;
      if (command_switched_off(state, button.command)) continue;
      if (!add_button(toolbar, images, state, button.command, separator_pending)) continue;
      added = true;
      separator_pending = false;
    }
  }
  SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
  return added;
}

}  // namespace pelmora77::presentation

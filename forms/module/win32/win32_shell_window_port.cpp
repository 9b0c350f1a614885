// The shell window port over Win32 windows and menus.
#include "forms/module/win32/win32_shell_window_port.h"

#include <windows.h>

#include <string>

namespace pelmora77::forms {

namespace {

constexpr UINT kMenuItemReadMask =
    MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_CHECKMARKS | MIIM_DATA | MIIM_BITMAP | MIIM_FTYPE;

class Win32ShellWindowPort : public ShellWindowPort {
 public:
  Win32ShellWindowPort(HWND shell, HWND status_bar) : shell_(shell), status_bar_(status_bar) {}

  bool exists() const override { return shell_ && IsWindow(shell_); }
  void* handle() const override { return shell_; }

  void show_toolbars(bool show) override {
    for (HWND child = GetWindow(shell_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      wchar_t name[64] = {};
      if (GetClassNameW(child, name, 64) && std::wstring(name) == L"ToolbarWindow32")
        ShowWindow(child, show ? SW_SHOWNA : SW_HIDE);
    }
  }
  bool show_status_bar(bool show) override {
    if (!status_bar_ || !IsWindow(status_bar_)) return false;
    ShowWindow(status_bar_, show ? SW_SHOWNA : SW_HIDE);
    return true;
  }
  void relayout() override { SendMessageW(shell_, WM_SIZE, SIZE_RESTORED, 0); }
  uint32_t style() const override {
    return static_cast<uint32_t>(GetWindowLongW(shell_, GWL_STYLE));
  }
  void apply_style(uint32_t style) override {
    SetWindowLongW(shell_, GWL_STYLE, static_cast<LONG>(style));
    SetWindowPos(shell_, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  bool set_text(std::u16string_view text) override {
    const std::wstring wide(text.begin(), text.end());
    return SetWindowTextW(shell_, wide.c_str()) != FALSE;
  }
  void* menu() const override { return GetMenu(shell_); }
  bool is_menu(void* menu) const override { return menu && IsMenu(static_cast<HMENU>(menu)); }
  int32_t menu_item_count(void* menu) const override {
    return GetMenuItemCount(static_cast<HMENU>(menu));
  }
  std::optional<std::u16string> menu_item_text(void* menu, int32_t position) const override {
    wchar_t text[512] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STRING;
    info.dwTypeData = text;
    info.cch = 511;
    if (!GetMenuItemInfoW(static_cast<HMENU>(menu), static_cast<UINT>(position), TRUE, &info))
      return std::nullopt;
    return std::u16string(text, text + info.cch);
  }
  std::optional<MenuItemState> read_menu_item(void* menu, int32_t position) const override {
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = kMenuItemReadMask;
    if (!GetMenuItemInfoW(static_cast<HMENU>(menu), static_cast<UINT>(position), TRUE, &info))
      return std::nullopt;
    MenuItemState state;
    state.mask = info.fMask;
    state.type = info.fType;
    state.state = info.fState;
    state.id = info.wID;
    state.submenu = info.hSubMenu;
    state.checked_bitmap = info.hbmpChecked;
    state.unchecked_bitmap = info.hbmpUnchecked;
    state.data = info.dwItemData;
    state.item_bitmap = info.hbmpItem;
    return state;
  }
  bool remove_menu_item(void* menu, int32_t position) override {
    return RemoveMenu(static_cast<HMENU>(menu), static_cast<UINT>(position), MF_BYPOSITION) !=
           FALSE;
  }
  bool insert_menu_item(void* menu, int32_t position, const MenuItemState& item,
                        std::u16string_view text) override {
    std::wstring wide(text.begin(), text.end());
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = item.mask;
    info.fType = item.type;
    info.fState = item.state;
    info.wID = item.id;
    info.hSubMenu = static_cast<HMENU>(item.submenu);
    info.hbmpChecked = static_cast<HBITMAP>(item.checked_bitmap);
    info.hbmpUnchecked = static_cast<HBITMAP>(item.unchecked_bitmap);
    info.dwItemData = item.data;
    info.hbmpItem = static_cast<HBITMAP>(item.item_bitmap);
    info.dwTypeData = wide.data();
    info.cch = static_cast<UINT>(wide.size());
    return InsertMenuItemW(static_cast<HMENU>(menu), static_cast<UINT>(position), TRUE, &info) !=
           FALSE;
  }
  void destroy_menu(void* menu) override { DestroyMenu(static_cast<HMENU>(menu)); }
  void draw_menu_bar() override { DrawMenuBar(shell_); }

 private:
  HWND shell_;
  HWND status_bar_;
};

}  // namespace

std::unique_ptr<ShellWindowPort> make_win32_shell_window_port(void* shell_window,
                                                              void* status_bar) {
  return std::make_unique<Win32ShellWindowPort>(static_cast<HWND>(shell_window),
                                                static_cast<HWND>(status_bar));
}

}  // namespace pelmora77::forms

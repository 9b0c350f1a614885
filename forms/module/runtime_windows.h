// The main window services that form module code reaches: the runtime windows collection
// ("Окна"/"windows": toolbars, status bar, frame style and top-level menu items of the shell
// window) and the application's system caption. The shell window is reached through a port so
// that the rules are the same for the real window and for a stand-in.
//
// Promises: every request not for the collection stays unhandled so that the caller's routing
// goes on; every refusal is a handled, not-ok answer with its code; nothing throws. Handles of
// the collection are valid only in the session whose number their path carries. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/runtime/runtime_call.h"

namespace pelmora77::forms {

// What the menu keeps of one item, read before the item is removed and given back on insertion.
struct MenuItemState {
  uint32_t mask = 0;
  uint32_t type = 0;
  uint32_t state = 0;
  uint32_t id = 0;
  void* submenu = nullptr;
  void* checked_bitmap = nullptr;
  void* unchecked_bitmap = nullptr;
  uintptr_t data = 0;
  void* item_bitmap = nullptr;
};

// The shell window as these services use it.
class ShellWindowPort {
 public:
  virtual ~ShellWindowPort() = default;
  virtual bool exists() const = 0;
  virtual void* handle() const = 0;
  virtual void show_toolbars(bool show) = 0;    // every direct child toolbar of the window
  virtual bool show_status_bar(bool show) = 0;  // false when there is no status bar
  virtual void relayout() = 0;                  // a restore-size message with size 0
  virtual uint32_t style() const = 0;
  virtual void apply_style(uint32_t style) = 0;  // set, then apply with the frame changed
  virtual bool set_text(std::u16string_view text) = 0;
  // The top-level menu of the window, null without one.
  virtual void* menu() const = 0;
  virtual bool is_menu(void* menu) const = 0;
  virtual int32_t menu_item_count(void* menu) const = 0;
  virtual std::optional<std::u16string> menu_item_text(void* menu, int32_t position) const = 0;
  virtual std::optional<MenuItemState> read_menu_item(void* menu, int32_t position) const = 0;
  virtual bool remove_menu_item(void* menu, int32_t position) = 0;
  virtual bool insert_menu_item(void* menu, int32_t position, const MenuItemState& item,
                                std::u16string_view text) = 0;
  virtual void destroy_menu(void* menu) = 0;
  virtual void draw_menu_bar() = 0;
};

// A top-level menu item that module code hid at least once.
struct HiddenMenuItem {
  void* menu = nullptr;
  int32_t position = 0;  // its home index, counted as if no item were hidden
  MenuItemState item;
  std::u16string text;
  bool hidden = false;
};

// The collection's state, one per application state.
struct RuntimeWindowsState {
  RuntimeWindowsState() = default;
  ~RuntimeWindowsState();
  RuntimeWindowsState(const RuntimeWindowsState&) = delete;
  RuntimeWindowsState& operator=(const RuntimeWindowsState&) = delete;

  std::vector<std::unique_ptr<HiddenMenuItem>> hidden_items;
  void* styled_window = nullptr;
  uint32_t saved_style = 0;
  // The port that destroys the submenus of items still hidden when the state ends.
  ShellWindowPort* owner = nullptr;
  // Builds the value list of the menu for "ПолучитьМеню"; empty until value lists exist.
  std::function<module::RuntimeResponse(module::IRuntimeContext&, void* menu)> menu_value_list;

  module::RuntimeResponse call_runtime_windows_member(module::IRuntimeContext& context,
                                                      const module::RuntimeRequest& request,
                                                      ShellWindowPort* shell,
                                                      uint64_t session_number);
};

// Style 0 the saved style, 1 without the border bit, 2 a pop-up with border and system menu
// keeping only the maximised, disabled, visible and minimised bits.
uint32_t runtime_window_style(uint32_t saved, uint32_t style);

// Stores the caption (UTF-8) and sets the window's text; false without a target or when the
// window refuses the text. `out` receives the kept caption.
bool set_system_caption(std::u16string* system_caption, ShellWindowPort* window,
                        std::string_view caption, std::string& out);

}  // namespace pelmora77::forms

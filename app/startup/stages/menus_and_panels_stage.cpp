// The stage prepares the interface's main-menu entries and the navigator entries; the menu bar
// itself is built from them when the shell window is created (app/shell/win32/shell_menus.h).
#include "app/startup/stages/menus_and_panels_stage.h"

#include "app/shell/interface_entries.h"

namespace pelmora77 {

bool run_menus_and_panels_stage(State& state, std::u16string* message) {
  message->clear();
  state.menus_built = prepare_interface_entries(state, message);
  // A layout that could not be read is no failure: the menus fall back to the navigator.
  if (state.menus_built && !state.user_layout.valid) message->clear();
  return state.menus_built;
}

}  // namespace pelmora77

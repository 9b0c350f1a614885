// Until the menu builder exists the session has no interface commands.
#include "app/startup/stages/menus_and_panels_stage.h"

namespace pelmora77 {

bool run_menus_and_panels_stage(State& state, std::u16string* message) {
  message->clear();
  state.interface_commands.clear();
  state.menus_built = false;
  return true;
}

}  // namespace pelmora77

// Until the interface loader exists the stage names the user's interface as its source and
// keeps the rights definition that the model hand-over chose.
#include "app/startup/stages/user_interface_layout_stage.h"

namespace pelmora77 {

bool run_user_interface_layout_stage(State& state, std::u16string* message) {
  message->clear();
  state.interface_source_text = state.user_interface_name;
  return true;
}

}  // namespace pelmora77

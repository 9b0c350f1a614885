// The stage loads the logged-in user's interface layout and, on the way, the user's rights
// profile (app/startup/interface_layout_loading.h).
#include "app/startup/stages/user_interface_layout_stage.h"

#include "app/startup/interface_layout_loading.h"

namespace pelmora77 {

bool run_user_interface_layout_stage(State& state, std::u16string* message) {
  message->clear();
  return load_user_interface_layout(state, message);
}

}  // namespace pelmora77

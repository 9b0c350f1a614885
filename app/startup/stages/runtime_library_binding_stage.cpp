// The runtime-library stage of a configuration-file session: the library is bound into the
// state (its boxes are shown by the binding itself), the configuration's entries are listed for
// the later stages and the binding's detail becomes the state's runtime note.
#include "app/startup/stages/runtime_library_binding_stage.h"

#include "app/startup/configuration_source.h"
#include "app/startup/runtime_library_stage.h"

namespace pelmora77 {

bool run_runtime_library_binding_stage(State& state, const BaseEntry& entry,
                                       const std::u16string& mode, bool exclusive,
                                       std::u16string* message) {
  message->clear();
  if (!bind_runtime_library(state, entry.path, mode, exclusive, kConfigurationSourceMd)) {
    return false;
  }
  list_configuration_entries(state.runtime_binding);
  state.runtime_note = state.runtime_binding.detail;
  return true;
}

}  // namespace pelmora77

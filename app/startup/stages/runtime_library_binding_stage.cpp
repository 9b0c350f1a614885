// The binding of the runtime library comes with the library's own work; until then a checked
// library counts as bound and nothing is read through it.
#include "app/startup/stages/runtime_library_binding_stage.h"

namespace pelmora77 {

bool run_runtime_library_binding_stage(State&, const BaseEntry&, const std::u16string&, bool,
                                       std::u16string* message) {
  message->clear();
  return true;
}

}  // namespace pelmora77

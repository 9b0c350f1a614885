// The launcher's view of the Src state of a base: the configuration subsystem's check, with the
// code in the narrow form the launcher keeps.
#include "app/launcher/bases/src_state_check.h"

#include "metadata/materializer/candidate/database_src_state.h"

namespace pelmora77 {

SrcStateCheck check_database_src_state(std::u16string_view base_folder) {
  const configuration_materializer::DatabaseSrcState state =
      configuration_materializer::check_database_src_state(base_folder);
  return {state.ready, std::string(state.code.begin(), state.code.end()), state.message};
}

}  // namespace pelmora77

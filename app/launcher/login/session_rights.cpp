// Per-object rights of the session. Rights fail closed: a logged-in user whose configuration
// rights were not readable gets no right, never a guess.
#include "app/launcher/login/session_rights.h"

#include "app/launcher/state/application_state.h"
#include "metadata/rights/rights_definition.h"

namespace pelmora77 {

application::ObjectRights query_object_rights(const State& state, const std::u16string& kind,
                                              const std::u16string& identifier) {
  if (!state.src_registration_active) return application::read_only_object_rights();
  if (!state.user_logged_in) return application::all_object_rights();
  if (!state.configuration_rights_loaded || !state.current_rights) return {};
  return application::rights_in_definition(*state.current_rights, kind, identifier);
}

}  // namespace pelmora77

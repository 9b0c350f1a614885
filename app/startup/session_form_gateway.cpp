// The session's object runtime and form gateway (see the header).
#include "app/startup/session_form_gateway.h"

#include <utility>

#include "app/launcher/login/session_rights.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/session/data_session.h"
#include "data/form_gateway/gateway_rights.h"
#include "data/object_runtime/object_runtime.h"

namespace pelmora77 {

application::ObjectRightsTable session_object_rights_table(const State& state) {
  const application::ObjectRights unknown = query_object_rights(state, u"", u"");
  if (!state.model) return application::ObjectRightsTable{{}, unknown};
  return application::build_object_rights_table(
      *state.model,
      [&state](const std::u16string& kind, const std::u16string& identifier) {
        return query_object_rights(state, kind, identifier);
      },
      unknown);
}

bool install_session_form_gateway(State& state) {
  if (state.form_gateway) return true;
  if (!state.data_session || !state.data_provider) return false;
  state.object_runtime =
      object_runtime::make_session_object_runtime(*state.data_session, state.data_provider);
  state.form_gateway =
      application::make_form_gateway(state.object_runtime, session_object_rights_table(state));
  return true;
}

}  // namespace pelmora77

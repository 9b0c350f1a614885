// What the logged-in user may do with one object, as the shell asks it for every object of the
// navigator when it fills the rights table of a form gateway.
#pragma once

#include <string>

#include "metadata/rights/rights_profile.h"

namespace pelmora77 {

class State;

// In this order: without a registered source tree, read only; without a logged-in user (a base
// without users), everything; when the configuration's rights could not be read, or there is no
// current rights definition, nothing; otherwise the object's own entry, else its kind's common
// entry, else nothing.
application::ObjectRights query_object_rights(const State& state, const std::u16string& kind,
                                              const std::u16string& identifier);

}  // namespace pelmora77

// The logged-in user's rights profile read from the source tree of the session ("Права", one text
// per profile), parsed, bound to the session's model and made the active profile of the state;
// and the two fixed texts that the data side shows in place of data that an access check
// withheld.
//
// Promises:
//  - load_rights_profile never throws; a failure is false with its text, and the state's
//    profiles are unchanged then.
//  - A loaded profile becomes the state's active profile and the rights that every rights
//    question of the session answers from (State::current_rights).
#pragma once

#include <cstdint>
#include <string>

#include "metadata/rights/session_access.h"

namespace pelmora77 {

class State;
struct LoadedRightsProfile;

// Loads the profile named by the state's user rights name; true with nothing to load when the
// name is empty.
bool load_rights_profile(State& state, std::u16string* error);

// The already loaded profile of the logged-in user, or null.
const LoadedRightsProfile* find_loaded_rights_profile(const State& state);

// Makes a loaded profile (an element of the state's list) the active one.
void activate_rights_profile(State& state, const LoadedRightsProfile& profile);

// 1: the user's profile denies the data; any other verdict: no rights are set for the operation.
using security::access_denied_text;

}  // namespace pelmora77

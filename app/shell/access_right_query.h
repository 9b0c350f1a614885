// The language's access-right question ("ПравоДоступа") as the shell answers it for module code
// of the session: a right name and an object path "Kind.Name" give the flag of the session
// user's object rights; the right "Монитор" with no object asks the user's named right.
//
// Promises: anything that is not understood (no model, a path without exactly one dot with text
// on both sides, an unknown kind or right name) answers false; nothing throws.
#pragma once

#include <functional>
#include <string_view>

namespace pelmora77 {

class State;

bool query_access_right(const State& state, std::string_view right, std::string_view object_path);

// The query bound to the state, for a module context's environment.
std::function<bool(std::string_view, std::string_view)> make_access_right_query(const State& state);

}  // namespace pelmora77

// The rights of the session's user for every configuration object that can be opened, built once
// from the model so that forms, the shell's command dispatch and the runtime API need not ask the
// rights profile object by object.
//
// Promises: keys are the object's kind, a line feed and its name; the first object of a kind and
// name wins; constants, enumerations and other kinds get no entry; without a model the map is
// empty. The flags are those of query_object_rights, in its fixed order.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace pelmora77 {

class State;

using ObjectRightsMap = std::map<std::u16string, std::array<uint8_t, 8>>;

ObjectRightsMap build_object_rights_map(const State& state);

}  // namespace pelmora77

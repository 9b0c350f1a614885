// The start of a session's menus: the user's interface layout is made sure of, and every command
// of it that names a metadata object ("Kind.Name.Action") becomes a main-menu entry of the state,
// which interface commands point to. The base entry runs this at its stage "Формирование меню и
// панелей..."; the menu bar itself is built by the shell window (app/shell/win32/shell_menus.h).
//
// Promises: never throws; a layout that could not be read leaves a status text (also given to the
// caller) and no entries, so the menu bar falls back to the navigator menus.
#pragma once

#include <string>

namespace pelmora77 {

class State;

bool prepare_interface_entries(State& state, std::u16string* error);

}  // namespace pelmora77

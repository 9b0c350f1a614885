// The configuration form of an object read through the state's runtime library into the
// state's slot for it (form::read_md_form_dialog with the start-up's snapshot entry reader).
#pragma once

#include <string>

#include "app/launcher/state/application_state.h"

namespace pelmora77 {

// True when the form's dialog stream was found, well formed and parsed into a valid
// description in state.md_form. False when the library has no entry finder, the kind word,
// object name or number is empty, the entry is missing, unreadable, larger than 4 MiB or
// framed wrongly (the slot is then unchanged), or the text does not parse (the slot then holds
// the description with its error).
bool read_md_form_dialog_stream(State& state, const std::u16string& object_name,
                                const std::u16string& kind, const std::u16string& number);

}  // namespace pelmora77

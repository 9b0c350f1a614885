// The commands file of an interface folder in the source tree: its head names the interface and
// says whether it is main or subordinate; its body holds the commands of a main interface or the
// mask of a subordinate one.
//
// Promises:
//  - read_interface_header_text holds the whole text to the format and raises a Failure
//    (core/failure.h) whose code and text are one fixed ASCII code ("interface_header_missing",
//    "interface_command_field_unknown", ...) at the first departure; nothing is returned then.
//  - read_commands_text never fails: it fills the layout's commands and header flags and records
//    what it cannot use as diagnostics ("command-unknown-field", "command-missing-name",
//    "command-duplicate").
//  - Keys and values are compared exactly, letter case included.
#pragma once

#include "metadata/interfaces/interface_layout.h"

#include <string_view>

namespace pelmora77::interface_layout {

InterfaceHeader read_interface_header_text(std::u16string_view text);

void read_commands_text(InterfaceLayout& layout, std::u16string_view text);

}  // namespace pelmora77::interface_layout

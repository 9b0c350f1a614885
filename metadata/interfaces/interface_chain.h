// The structural check of the three texts of a source-tree interface, and the layout of a
// subordinate interface: its parent's layout with the masked commands turned off, under the
// subordinate's own name and flags.
//
// Promises:
//  - check_text_sections and read_interface_chain never raise.
//  - check_text_sections names the first text, in the order commands (1), menu (2), toolbars (3),
//    whose lines do not have the expected structure; 0 when all three fit. The three emptiness
//    tests come before any content test.
//  - read_interface_chain returns the layout as far as it got; a failed one has has_menu false
//    and its error set. Parent names are compared exactly.
#pragma once

#include "metadata/interfaces/interface_layout.h"

#include <string>
#include <string_view>
#include <vector>

namespace pelmora77::interface_layout {

int check_text_sections(const InterfaceSource& source);

// Element 0 is a main interface; every later element a subordinate of the one before it.
InterfaceLayout read_interface_chain(const std::vector<InterfaceSource>& chain);

// A new layout whose only non-empty field is the error.
InterfaceLayout make_failed_layout(std::u16string error);

// One to eight hexadecimal digits (either case): a key that is a bare command id.
bool is_hex_command_key(std::u16string_view key);

}  // namespace pelmora77::interface_layout

// The main menu file and the toolbar file of a main interface in the source tree.
//
// Promises:
//  - Neither reader fails on bad text: what it does not recognise it skips, and problems become
//    the layout's diagnostics ("menu-item-missing-command", "toolbar-count-invalid",
//    "toolbar-count-mismatch").
//  - read_menu_text appends the root entry and then every submenu, separator and command entry
//    in text order, each naming the enclosing submenu as its parent (the root for the top
//    level), so the menu is a flat pre-order list.
//  - read_panels_text appends the toolbars, deals the button lines out to them by their button
//    counts and sets the layout's icon slots; when the counts do not add up to the button lines,
//    no toolbar gets any button.
//  - The readers do not resolve command keys against the commands.
#pragma once

#include "metadata/interfaces/interface_layout.h"

#include <string_view>

namespace pelmora77::interface_layout {

void read_menu_text(InterfaceLayout& layout, std::u16string_view text);

void read_panels_text(InterfaceLayout& layout, std::u16string_view text);

}  // namespace pelmora77::interface_layout

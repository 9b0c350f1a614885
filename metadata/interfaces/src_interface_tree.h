// The user's interface of a source tree: every interface folder under "Интерфейсы" is found and
// checked, the interface to show is chosen (by name, or by the default rule when none is
// requested), its chain of parents is followed up to the main interface and read as one layout.
//
// Promises:
//  - enumerate_src_interfaces never raises: every failure, an error of a called operation
//    included, is a failed layout whose error is the failure's text.
//  - The whole tree is checked before any choice, so one broken interface folder fails every
//    selection; nothing is written to the tree.
//  - A link or junction anywhere below "Интерфейсы" fails the call; links are never followed.
//  - Only the main interface of the chosen chain has its menu, toolbar and bitmap files looked at.
#pragma once

#include "metadata/interfaces/interface_layout.h"

#include <string>

namespace pelmora77::interface_layout {

// The base is the source tree's root or the folder that holds "Src"; the requested name may be
// empty.
InterfaceLayout enumerate_src_interfaces(const std::u16string& base_directory,
                                         const std::u16string& requested_name);

}  // namespace pelmora77::interface_layout

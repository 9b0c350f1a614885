// The user's interface chosen among the interface containers of the configuration file: by the
// requested name, or by the default rule when none is requested, followed up its parents to the
// main interface and read as one chain.
//
// Promises:
//  - select_md_interface never raises; every failure is a failed layout whose error is one fixed
//    ASCII code ("interface_missing", "interface_cycle", ...) or a header reader's code.
//  - Interface names are looked up without regard to letter case; the default name "Общий" is
//    compared exactly.
#pragma once

#include "metadata/interfaces/interface_layout.h"

#include <string>
#include <vector>

namespace pelmora77::interface_layout {

InterfaceLayout select_md_interface(const std::vector<InterfaceSource>& sources,
                                    const std::u16string& requested_name);

}  // namespace pelmora77::interface_layout

// The acceptance of one interface chain before its files are written: the chain is read with
// the same readers that build the layout of an interface from the source tree, so an interface
// whose texts would not load back is refused while nothing is on disk yet.
//
// Promises: never raises; a refused chain has accepted false and the reader's message.
#pragma once

#include <string>
#include <vector>

#include "metadata/interfaces/interface_layout.h"

namespace pelmora77::interface_layout {

struct InterfacePlan {
  bool accepted = false;
  std::u16string message;
  InterfaceLayout layout;
};

// The chain starts with its main interface; every later member is a subordinate of the one
// before it.
InterfacePlan build_interface_plan(const std::vector<InterfaceSource>& chain);

}  // namespace pelmora77::interface_layout

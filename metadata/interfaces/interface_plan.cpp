// Interface chains accepted through the source-tree layout readers.
#include "metadata/interfaces/interface_plan.h"

#include <utility>

#include "metadata/interfaces/interface_chain.h"

namespace pelmora77::interface_layout {

InterfacePlan build_interface_plan(const std::vector<InterfaceSource>& chain) {
  InterfacePlan plan;
  plan.layout = read_interface_chain(chain);
  plan.accepted = plan.layout.error.empty() && plan.layout.has_menu;
  if (!plan.accepted) {
    plan.message =
        plan.layout.error.empty() ? u"Разметка интерфейса не прочитана." : plan.layout.error;
  }
  return plan;
}

}  // namespace pelmora77::interface_layout

// The language's value list of a menu ("ПолучитьМеню" of the windows collection): every item in
// order, a submenu as a nested list, a command as its id, a separator as "-"; the presentation
// is the item's text ("-" for a separator). The list is made and filled through the module's
// runtime context, so it is the language's own "СписокЗначений".
//
// Promises: never throws; on failure the result is not ok and carries
// "runtime-windows-menu-list-unavailable" (the list could not be made) or
// "runtime-windows-menu-list-add-failed" (an item could not be added), and the first failure of
// a nested list is the result.
#pragma once

#include <vector>

#include "app/shell/menu_plan.h"
#include "core/value/runtime/runtime_call.h"

namespace pelmora77 {

inline constexpr char kMenuListUnavailable[] = "runtime-windows-menu-list-unavailable";
inline constexpr char kMenuListAddFailed[] = "runtime-windows-menu-list-add-failed";

// The menu as read back from the window (the popup children of a submenu item).
void menu_to_value_list(module::RuntimeResponse& result, module::IRuntimeContext& context,
                        const std::vector<MenuItem>& menu);

}  // namespace pelmora77

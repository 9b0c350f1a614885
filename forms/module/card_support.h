// Small routines between the card, its module runtime and the shell: the check whether an action
// text's procedure may run (the callback the card's runtime gets), the changed-attributes text of
// periodic saving, the release of a window handle that holds the card, the focus snapshot test
// after a form opened, and the column visibility of list forms.
//
// Promises: never throws; a text that is not a call, or a procedure found in neither the form
// module nor the global module, answers true.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora77::forms {

class ApplicationCardContext;
class CardModuleRuntime;
struct CardApplicationServices;

bool card_action_procedure_check(const ApplicationCardContext& card, std::u16string_view action);

// The attributes whose values the card changed since it saved them ("," between names, no
// spaces): the explicit list when the saving member set one, else the saved attributes (in the
// order of their names) whose header field now holds another value; empty when saving is off.
std::u16string changed_periodic_attributes(const CardModuleRuntime& runtime);

// Drops one window handle that holds the card; once none is left and the window is gone, the
// shell is told that the card is gone.
void release_card_window_handle(ApplicationCardContext& card);

// What the focus snapshot of a form opening keeps: the open-window registry's count and
// generation and the foreground window.
struct FocusSnapshot {
  uint64_t registry_count = 0;
  uint64_t registry_generation = 0;
  void* foreground = nullptr;
};
// The snapshot now; a default one without an application state.
FocusSnapshot capture_focus_snapshot(const CardApplicationServices* application);
// True only while the application is not closing, the registry has not changed and the captured
// window is still in the foreground.
bool is_focus_snapshot_current(const CardApplicationServices* application,
                               const FocusSnapshot& snapshot);

// A column of a list form as its visibility is decided.
struct ListColumnVisibility {
  std::string name;
  std::string data_path;
  bool default_visible = true;
};
// The visibility module code set under the column's data path, else under its name (when that
// differs), else the column's default. `set_visibility` answers what module code set for a key.
bool list_column_visibility(
    const std::function<std::optional<bool>(std::string_view key)>& set_visibility,
    const ListColumnVisibility& column);

}  // namespace pelmora77::forms

// The two per-user switches of the settings menus: the check of a base's Src tree against its
// 1Zu7.MD at the next opening ("CheckSrcMd", command 45007) and the business-code control
// ("BusinessCodeControl", command 45024). A toggle inverts the state's flag and stores it in the
// per-user settings at once; window code then moves the check marks of the menus.
//
// Promises: the state changes only after the setting was written; a failed write changes
// nothing and answers saved false. Switching the business-code control off drops the findings
// its checker collected.
#pragma once

#include <string>

namespace pelmora77 {

class IUserRegistry;
class State;

enum class SettingsToggle { check_src_md, business_code_control };

struct SettingsToggleOutcome {
  bool saved = false;
  bool value = false;  // the flag after the toggle (unchanged when not saved)
};

SettingsToggleOutcome apply_settings_toggle(State& state, IUserRegistry& registry,
                                            SettingsToggle toggle);

// The text the message log receives after the Src check was switched.
std::u16string check_src_md_switched_text(bool on);

// The message box text of a failed write.
std::u16string settings_toggle_failure_text(SettingsToggle toggle);

}  // namespace pelmora77

// The settings commands that the launcher and the runtime shell share: the Src check (45007)
// and business-code control (45024) toggles, the interface language (45025, 45026) with its
// submenu, the operating mode (45100..45104), and the "Пока не работают" list (45023). The
// shell's other settings commands whose dialogs are not built yet report an operation notice.
//
// Promises:
//  - A toggle whose setting cannot be written changes neither the state nor a menu and shows one
//    error box owned by the window that issued the command.
//  - The language confirmation is translated after the language was saved, so it is shown in the
//    new language; windows already open keep their texts.
#pragma once

#include <windows.h>

#include <string>

#include "app/launcher/state/application_state.h"

namespace pelmora77 {

void toggle_check_src_md(State& state, HWND owner);
void toggle_business_code_control(State& state, HWND owner);

// Appends an item whose text is translated into the interface language; AppendMenuW's answer.
bool append_localized_menu_item(HMENU menu, UINT flags, UINT_PTR id_or_submenu,
                                const std::u16string& text);
// Appends the "Язык" submenu with the current language checked.
void append_language_menu(HMENU menu);

// Stores the interface language and tells the user; true when it was stored.
bool change_interface_language(HWND owner, bool english);

// The shell's settings commands; false for an id that is not one.
bool run_shell_settings_command(State& state, HWND shell, int id);

}  // namespace pelmora77

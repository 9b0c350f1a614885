// Where interface commands lead: the list form of a configuration object, the form of a report
// or processing, an external report or processing file and a statement of the built-in
// language. Each target belongs to the work that builds its forms; until a target is built its
// commands are recorded as unavailable (app/shell/interface_commands.h), and a call that reaches
// one anyway is reported as an operation notice with the reason "Пока не работает".
#pragma once

#include <windows.h>

#include <string>

#include "app/launcher/state/application_state.h"

namespace pelmora77 {

void open_list_form(State& state, HWND shell, const NavigatorEntry& object);
// False when the form did not open.
bool open_transient_form(State& state, HWND shell, const NavigatorEntry& object);
void open_external_file_dialog(State& state, HWND shell);
void open_external_file(State& state, HWND shell, const std::u16string& path, bool processing);
// False with the outcome text when the statement did not run.
bool run_interface_statement(State& state, HWND shell, const std::u16string& statement,
                             std::u16string* error);

// Reports a shell command whose window is not built yet (once, in the message log) and lists it
// under "Пока не работают".
void show_not_working_yet(State& state, const std::u16string& title);

}  // namespace pelmora77

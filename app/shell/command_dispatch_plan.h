// What a command of the configuration's menus and toolbars does when it is chosen, decided from
// the session's command table without touching a window; the shell carries the plan out
// (app/shell/win32/command_dispatch.h).
//
// Promises:
//  - An id that is not in the command table plans not_found, so the shell goes on with its own
//    commands; every command that is found plans exactly one step.
//  - A command that cannot run in this session plans show_unavailable with its recorded reason
//    and nothing else.
//  - The command and navigator tables are read, never changed.
#pragma once

#include <cstdint>
#include <string>

#include "app/launcher/state/session_interface.h"

namespace pelmora77 {

class State;

enum class CommandStep {
  not_found,
  show_unavailable,    // message box: text, title
  send_shell_command,  // WM_COMMAND shell_command to the shell
  open_file_dialog,    // the shell's file-open dialog for external files
  open_external_file,  // text: the normalised path; processing: the file kind
  run_statement,       // text: the statement of the built-in language
  report_unresolved,   // text: the failure message, title
  report_deleted_object,
  open_object,  // object: the navigator entry to open (list, report or processing form)
};

struct CommandPlan {
  CommandStep step = CommandStep::not_found;
  std::u16string title;
  std::u16string text;
  int32_t shell_command = 0;
  bool processing = false;
  NavigatorEntry object;
};

// The failure texts of unresolved commands.
inline constexpr char16_t kCommandWithoutHandler[] =
    u"Команда интерфейса не связана с обработчиком.";
inline constexpr char16_t kCommandWithoutObject[] =
    u"Команда интерфейса не содержит подтверждённого объекта.";
inline constexpr char16_t kCommandObjectDeleted[] =
    u"Команда интерфейса больше не связана с объектом конфигурации.";
inline constexpr char16_t kUnresolvedCommandTitle[] = u"Zorevavudez";

// The reason recorded on a command whose target (list form, report or processing form, external
// file, form session) is not built yet.
inline constexpr char16_t kNotWorkingYet[] = u"Пока не работает";

CommandPlan plan_interface_command(const State& state, int32_t id);

// A relative path resolved against the base folder and normalised lexically ("." and ".."
// removed, separators made backslashes).
std::u16string resolve_command_file_path(const std::u16string& base_folder,
                                         const std::u16string& path);

}  // namespace pelmora77

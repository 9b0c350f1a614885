// The menu bar of the runtime shell as a plan: the configuration's menus of the user's interface
// merged with the runtime's own menus ("Файл", "Операции", settings, "Окна", "Помощь"), built
// from the application state without touching any window. Window code turns a plan into menus
// (app/shell/win32/shell_menus.h), so every rule of the merge is tested on both builds.
//
// Promises:
//  - A plan holds only what the menus show: popups, separators and command items with their ids,
//    grey and check marks; configuration items also name the command whose picture they show.
//  - Popups of the configuration are never empty and never start or end with a separator.
//  - Command ids of the configuration come from the state's command table
//    (app/shell/interface_commands.h); a rebuild finds the same ids again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/launcher/state/session_interface.h"

namespace pelmora77 {

class State;

struct MenuItem {
  enum class Type { command, popup, separator };
  Type type = Type::command;
  std::u16string text;
  int32_t id = 0;
  bool grayed = false;
  bool checked = false;
  bool radio = false;  // the check mark is a radio mark
  // The command whose interface picture the item shows; empty for none.
  std::u16string picture_command;
  std::vector<MenuItem> children;
};

// The top-level popups of a menu bar, in order.
using MenuPlan = std::vector<MenuItem>;

// Ids of the runtime's own items.
enum ShellMenuCommand : int32_t {
  kCloseBaseCommand = 1201,
  kOpenFileCommand = 1210,
  kDiagnosticContourCommand = 45001,
  kCascadeCommand = 45002,
  kTileCommand = 45003,
  kCloseActiveWindowCommand = 45004,
  kAboutCommand = 45005,
  kTotalsPeriodCommand = 45006,
  kCheckSrcMdCommand = 45007,
  kTotalsManagementCommand = 45009,
  kClassicStyleCommand = 45010,
  kModernStyleCommand = 45011,
  kIntegratedStyleCommand = 45012,
  kToolbarLabelsCommand = 45013,
  kSystemParametersCommand = 45014,
  kAiSettingsCommand = 45015,
  kNotWorkingCommand = 45023,
  kBusinessCodeControlCommand = 45024,
  kRussianCommand = 45025,
  kEnglishCommand = 45026,
  kConstantsCommand = 45027,
  kExtractMxlCommand = 45028,
  kExternalComponentsCommand = 45029,
  kFirstOperatingModeCommand = 45100,
  kMarkedDeletionCommand = 45111,
  kFormFontSizeCommand = 45220,
};

// What the menus show that the state does not hold: the stored operating mode, the interface
// language and whether the totals management can be opened.
struct MenuEnvironment {
  int32_t operating_mode = 0;
  int32_t interface_language = 0;
  bool totals_management_available = false;
  bool marked_deletion_available = false;
};

// "__ZuFixName_File__" -> "Файл", "__ZuFixName_Oper__" -> "Операции", "__ZuFixName_Service__" ->
// "Сервис", "__ZuFixName_Help__" -> "Помощь"; every other caption unchanged (exact comparison).
std::u16string fixed_menu_caption(std::u16string_view caption);

// Layout indexes (>= 1) of the top-level menus: parent 0, submenu and visible, in layout order.
std::vector<uint32_t> top_level_menus(const State& state);

// (index, found): the first top-level menu whose mapped caption equals the caption exactly.
std::pair<uint32_t, bool> find_top_menu(const State& state, std::u16string_view caption);

// Appends the visible children of the layout item to the popup; true when something was
// appended.
bool append_interface_menu_items(State& state, MenuItem& popup, uint32_t parent,
                                 const MenuEnvironment& environment);

// The popup of a layout item appended to the bar under its mapped caption, with the runtime's
// items added to "Настройка" and "Операции"; false when the popup stayed empty.
bool append_interface_top_menu(State& state, MenuPlan& bar, uint32_t index,
                               const MenuEnvironment& environment);

// Every top-level menu with that mapped caption; true when one was appended.
bool append_configuration_menus_named(State& state, MenuPlan& bar, std::u16string_view caption,
                                      const MenuEnvironment& environment);

// The journals and "Константы" placed in an operations popup (rewritten in place when present).
void extend_operations_menu(const State& state, MenuItem& popup);
void ensure_journal_menu_item(const State& state, MenuItem& popup, std::u16string_view text,
                              int32_t id, bool posting);

// The settings popup shared by the shell (full) and the launcher (compact).
MenuItem build_settings_menu_plan(bool check_src_md, bool business_code_control,
                                  bool extract_mxl_as_is, bool compact, const State& state,
                                  const MenuEnvironment& environment);

// The whole menu bar of the shell.
MenuPlan plan_menu_bar(State& state, const MenuEnvironment& environment);

// The text of an item before its first tab.
std::u16string_view menu_text_before_tab(std::u16string_view text);

}  // namespace pelmora77

// The runtime shell's menus as windows menus: the menu bar planned from the state
// (app/shell/menu_plan.h) made into menu handles, the settings popup, the interface's picture
// strip "Панели.bmp" and the 16 x 16 menu pictures cut from it, and item texts read back.
//
// Promises:
//  - build_menu_bar and build_settings_menu return menus that the caller owns and destroys
//    (the shell attaches the bar and destroys the previous one).
//  - Menu pictures belong to the state: they are deleted when the strip is loaded again or
//    released (release_panel_pictures), never by the menus that show them.
//  - A missing strip, or one too small for a cell, leaves items without pictures.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "app/launcher/state/application_state.h"
#include "app/shell/menu_plan.h"
#include "app/shell/menu_value_list.h"

namespace pelmora77 {

// What the menus show beside the state: the stored operating mode, the interface language.
MenuEnvironment current_menu_environment();

// A menu bar (top level) or popup menu made from the plan.
HMENU create_menu_from_plan(State& state, const MenuPlan& plan, bool popup);

HMENU build_menu_bar(State& state);

HMENU build_settings_menu(State& state, bool check_src_md, bool business_code_control,
                          bool extract_mxl_as_is, bool compact);

// (Re)loads "Панели.bmp" of the session's source-tree interface and its name map.
void load_panel_pictures(State& state);
// Deletes the strip and every picture cut from it.
void release_panel_pictures(State& state);

// The 16 x 16 32-bit picture of the command, white made transparent; null when none.
HBITMAP menu_item_picture(State& state, const std::u16string& command);

// The item's text read back (MIIM_STRING); empty when it cannot be read.
std::u16string menu_item_text(HMENU menu, UINT position);

// The menu's items read back from the window, submenus with their items.
std::vector<MenuItem> read_menu_items(HMENU menu);

// The language's value list of a window menu (see app/shell/menu_value_list.h).
void menu_to_value_list(module::RuntimeResponse& result, module::IRuntimeContext& context,
                        HMENU menu);

}  // namespace pelmora77

// The launcher window: lists the information bases, offers the start modes and settings, keeps
// the per-user start settings and owns the session; when it is destroyed the message loop ends
// with the state's exit code. Also the neighbouring pieces it calls that later work replaces:
// entering a base, the window placement store, the database editor dialog.
#pragma once

#include <windows.h>

#include <string>

#include "app/launcher/application_state.h"

namespace pelmora77 {

inline constexpr wchar_t kLauncherClass[] = L"Pelmora77DovoruzudiLauncher";
inline constexpr UINT kShowBaseListMessage = WM_APP + 0x7C;
inline constexpr UINT kEnterSelectedBaseMessage = WM_APP + 0x86;

enum LauncherControlId {
  kBaseListId = 1001,
  kStartButtonId = 1002,
  kExclusiveCheckId = 1004,
  kEditButtonId = 1005,
  kAddButtonId = 1006,
  kDeleteButtonId = 1007,
  kExitButtonId = 1008,
  kHintLineId = 1009,
  kDiagnosticCheckId = 1011,
  kFastRuntimeCheckId = 1012,
  kBaseLabelId = 1013,
  kCreateSrcButtonId = 1014,
  kSrcStatusId = 1015,
  kSrcLabelId = 1016,
  kForceMdCheckId = 1017,
  kListLabelId = 1018,
};

LRESULT CALLBACK launcher_window_proc(HWND window, UINT message, WPARAM w, LPARAM l);

// The current application state while the launcher window exists.
State* current_state();

void layout_launcher(State& state);
void update_launcher_hint(State& state);
bool set_menu_item_checked(HMENU menu, UINT id, bool checked);
SIZE adjust_window_rect_for_dpi(HWND window, int client_width, int client_height, DWORD style,
                                DWORD ex_style, bool has_menu);

// The list of bases (window side).
void refill_base_list(State& state, const std::u16string& preferred_path);
void edit_base_entry(State& state, bool edit_selected);

// Runs the add/edit dialog; true with the new values when the user confirmed.
bool database_editor_dialog(HWND owner, const BaseEntry& old_entry, BaseEntry& new_entry);

// Hands the selected base to the staged entry; false when it was not entered.
bool enter_selected_base(State& state);

// Window placements under "Software\Pelmora77\Dovoruzudi\UIState\v2".
bool restore_window_placement(const std::wstring& id, RECT& rect, bool& maximized);
void save_window_placement(HWND window, const std::wstring& id);

HWND control(const State& state, int id);

}  // namespace pelmora77

// The launcher window: lists the information bases, offers the start modes and settings, keeps
// the per-user start settings and owns the session; when it is destroyed the message loop ends
// with the state's exit code. Also the neighbouring pieces it calls that later work replaces:
// entering a base, the window placement store, the database editor dialog.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "app/launcher/state/application_state.h"

namespace pelmora77 {

inline constexpr wchar_t kLauncherClass[] = L"Pelmora77DovoruzudiLauncher";
// Private messages of the launcher.
inline constexpr UINT kOpenPendingReportsMessage = WM_APP + 0x79;
inline constexpr UINT kTrayIconMessage = WM_APP + 0x7A;
inline constexpr UINT kLastRuntimeWindowClosedMessage = WM_APP + 0x7B;
inline constexpr UINT kShowBaseListMessage = WM_APP + 0x7C;  // runs the association check prompt
inline constexpr UINT kSrcCreationPollMessage = WM_APP + 0x7D;
inline constexpr UINT kEnterSelectedBaseMessage = WM_APP + 0x86;
inline constexpr UINT kShowOperationNoticesMessage = WM_APP + 0x378;

// Timers of the launcher.
inline constexpr UINT_PTR kPowerExitTimer = 0x5045;
inline constexpr UINT_PTR kApiPipeTimer = 0x504D41;
inline constexpr UINT_PTR kSrcCreationTimer = 126;
inline constexpr UINT_PTR kSessionClockTimer = 1571;
inline constexpr UINT_PTR kLegacyProcessTimer = 77;

inline constexpr UINT kUseMainWindowCommand = 45022;
inline constexpr DWORD kLauncherStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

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
  kCollapseToTrayCheckId = 1091,
  kKeepAuthorizationCheckId = 1094,
};

LRESULT CALLBACK launcher_window_proc(HWND window, UINT message, WPARAM w, LPARAM l);

// The current application state while the launcher window exists.
State* current_state();

void layout_launcher(State& state);
void update_launcher_hint(State& state);
bool set_menu_item_checked(HMENU menu, UINT id, bool checked);
SIZE adjust_window_rect_for_dpi(HWND window, int client_width, int client_height, DWORD style,
                                DWORD ex_style, bool has_menu);
// The outer size of the launcher for its client width and minimum client height: at the
// window's DPI (minimum tracking size), or at the screen's DPI for no window (initial size).
SIZE launcher_minimum_size(HWND window, bool external_report_mode);
SIZE launcher_initial_window_size(HWND window, bool external_report_mode);

// Stores the Src creation running flag and disables the six controls that must not be used
// while it runs (1002, 1006, 1005, 1007, 1014, 1004); the selection hint follows when it ends.
void set_src_creation_running(State& state, bool running);
// Starts the Src creation of the selected base (command 1014).
void start_src_creation_job(State& state);
// The worker's hand-over: under the job mutex, posts kSrcCreationPollMessage to window (a failed
// post is added to the result's text, so the user learns the announcement was lost) and moves the
// result into the pending-result slot; a result still lying there is dropped unshown.
void hand_over_src_creation_result(SrcCreationJob& job, HWND window,
                                   std::unique_ptr<SrcCreationResult> result);
// Brings the session forward: the shell window when it exists, else the launcher.
void show_runtime_shell(State& state);

// The list of bases (window side).
void refill_base_list(State& state, const std::u16string& preferred_path);
void edit_base_entry(State& state, bool edit_selected);

// A base folder made absolute and lexically normal with one trailing backslash; empty when
// that is impossible.
std::u16string normalized_base_path(const std::u16string& path);
// The folder's last element (trailing separators ignored).
std::u16string base_folder_name(const std::u16string& path);
// The rectangle of a small launcher dialog of fixed size: at the saved top-left corner moved
// into the nearest work area, else centred on the work area of the owner's monitor.
RECT place_launcher_dialog(HWND owner, const std::wstring& placement_id, int width, int height);

// Runs the add/edit dialog; true with the new values when the user confirmed a valid entry
// (the folder normalised).
bool database_editor_dialog(HWND owner, const BaseEntry& old_entry, BaseEntry& new_entry);

// Hands the selected base to the staged entry; false when it was not entered.
bool enter_selected_base(State& state);

// Window placements under "Software\Pelmora77\Dovoruzudi\UIState\v2".
bool restore_window_placement(const std::wstring& id, RECT& rect, bool& maximized);
void save_window_placement(HWND window, const std::wstring& id);

HWND control(const State& state, int id);

}  // namespace pelmora77

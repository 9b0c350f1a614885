// The registry of runtime windows: every window that the runtime opens for the user in a session
// is registered in the state's list (app/shell/runtime_windows.h) with its own instance number,
// so that a handle reused by Windows is never taken for an earlier window; the shell's window
// tabs mirror the list, and activation, closing and the owner links go through it.
//
// Promises:
//  - Every lookup checks that the window is alive and still carries the remembered number.
//  - After prune_closed_runtime_windows every entry's window is alive, the active runtime window
//    is null or alive, and the tab strip shows exactly the live windows in registration order
//    with the active one selected.
//  - close_owned_runtime_windows reports a refusal instead of forcing a window closed.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "app/launcher/state/application_state.h"
#include "app/presentation/semantic_icon_pixels.h"
#include "app/shell/runtime_windows.h"

namespace pelmora77 {

// The window's instance, assigning a number on first request; null for a dead window or when the
// number cannot be stored.
RuntimeWindowInstance take_runtime_window_instance(HWND window);
// The window's instance without assigning a number (number 0 when it has none).
RuntimeWindowInstance runtime_window_instance(HWND window);
// The window is alive and carries the number (never for number 0).
bool is_runtime_window_instance(HWND window, uint32_t number);

void register_runtime_window(State& state, HWND window, const std::u16string& key, bool adopt,
                             presentation::SemanticIconDescriptor icon);
void stamp_runtime_window(State& state, HWND window, RuntimeWindowInstance owner,
                          RuntimeWindowLink link);
bool tag_runtime_window(State& state, HWND window, const std::string& tag);
void prune_closed_runtime_windows(State& state);
// Prunes, then the windows of every entry in registration order (a snapshot).
std::vector<HWND> list_open_runtime_windows(State& state);
void close_runtime_window(State& state, HWND window);
bool close_owned_runtime_windows(State& state, HWND window);
void return_focus_to_choice_owner(State& state, HWND window);
// The window is registered under that instance number.
bool runtime_window_is_registered(State& state, HWND window, uint32_t number);

// Brings a runtime window to the user in either shell mode and makes it the active one.
void activate_window(State& state, HWND window);

// The property of an owner that a long operation sets while it runs (a counter).
inline constexpr wchar_t kOwnerWaitCursorProperty[] = L"Pelmora77.OwnerWaitCursor";

// Raises the owner wait-cursor counter of a window for the life of the scope.
class OwnerWaitCursorScope {
 public:
  explicit OwnerWaitCursorScope(HWND window);
  ~OwnerWaitCursorScope();
  OwnerWaitCursorScope(const OwnerWaitCursorScope&) = delete;
  OwnerWaitCursorScope& operator=(const OwnerWaitCursorScope&) = delete;

 private:
  HWND window_;
};

}  // namespace pelmora77

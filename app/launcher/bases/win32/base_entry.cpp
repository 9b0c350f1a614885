// Entering the selected base. The user logs in first; the rest of the staged entry (lock file,
// configuration, session) comes with later work, so after the login the user is told plainly
// that the base cannot be opened yet, and the launcher comes back.
#include "app/launcher/login/win32/login_dialog.h"
#include "app/launcher/window/win32/launcher_window.h"
#include "app/presentation/win32/modal_scope.h"

namespace pelmora77 {
namespace {

// A failed entry gives the launcher back to the user, unless the runtime API drives the
// session or a shell window is open.
void give_launcher_back(State& state) {
  HWND launcher = static_cast<HWND>(state.launcher_window);
  HWND shell = static_cast<HWND>(state.shell_window);
  if (!state.api_own_session && (shell == nullptr || !IsWindow(shell)) && IsWindow(launcher)) {
    EnableWindow(launcher, TRUE);
    ShowWindow(launcher, SW_SHOW);
    SetForegroundWindow(launcher);
  }
}

}  // namespace

bool enter_selected_base(State& state) {
  HWND list = control(state, kBaseListId);
  const LRESULT row = list != nullptr ? SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR;
  if (row < 0 || static_cast<size_t>(row) >= state.bases.size()) return false;
  // A copy: the login runs a modal loop, during which the list may be read again.
  const BaseEntry entry = state.bases[static_cast<size_t>(row)];
  state.selected_base = entry;
  if (!log_in_to_base(state, entry)) {
    give_launcher_back(state);
    return false;
  }
  const std::wstring title(entry.title.begin(), entry.title.end());
  const std::wstring path(entry.path.begin(), entry.path.end());
  const std::wstring text = L"Информационная база «" + title + L"» пока не может быть открыта: " +
                            L"вход в базу в этой версии программы ещё не работает.\r\n" + path;
  HWND launcher = static_cast<HWND>(state.launcher_window);
  if (!state.api_own_session) {
    presentation::show_message_box(launcher, text, L"Pelmora", MB_OK | MB_ICONINFORMATION);
  }
  state.phase = "database_entry";
  state.failure_code = "database-entry-unavailable";
  give_launcher_back(state);
  return false;
}

}  // namespace pelmora77

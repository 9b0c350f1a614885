// The login of the own runtime: the window that asks which user of the base's user list enters
// and checks the typed password (user_login_window_proc), and own_runtime_login, which makes
// and runs that window modally for the base being entered.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "app/launcher/login/user_authentication.h"
#include "app/launcher/state/application_state.h"

namespace pelmora77 {

inline constexpr wchar_t kLoginWindowClass[] = L"Pelmora77OwnRuntimeLogin";

enum LoginControlId {
  kLoginUserComboId = 1110,
  kLoginPasswordEditId = 1111,
  kLoginEnterButtonId = 1112,
  kLoginCancelButtonId = 1113,
  kLoginCollapseToTrayId = 1091,
  kLoginKeepAuthorizationId = 1094,
};

// What the login window works on; the caller owns it for the time of the modal loop.
struct LoginDialogContext {
  HWND window = nullptr;
  HWND base_label = nullptr;
  HWND user_label = nullptr;
  HWND user_combo = nullptr;
  HWND password_label = nullptr;
  HWND password_edit = nullptr;
  HWND hint = nullptr;
  HWND collapse_to_tray = nullptr;    // external-report mode only
  HWND keep_authorization = nullptr;  // external-report mode only
  HWND enter_button = nullptr;
  HWND cancel_button = nullptr;

  std::u16string base_title;
  std::optional<std::u16string> preferred_login;
  UserList users;
  // The launcher's state in external-report mode (its tray checkboxes are read and set); null
  // otherwise.
  State* external_report_state = nullptr;

  // Status 0 when the dialog was cancelled or closed.
  AuthenticationResult result;
};

LRESULT CALLBACK user_login_window_proc(HWND window, UINT message, WPARAM w, LPARAM l);
void layout_login_dialog(LoginDialogContext& context);

// The outcome of the login window: status 2 when it could not run (message says why), 0 when
// the user cancelled, 3 with the accepted user and the protected password.
struct LoginOutcome {
  int32_t status = kAuthenticationRefused;
  std::u16string message;
  UserRecord user;
  ProtectedText password;
};

// Asks for the user of the base in the modal login window owned (and hidden while it runs) by
// owner. In external-report mode the state's tray choices are offered too.
LoginOutcome own_runtime_login(HWND owner, const BaseEntry& entry, UserList users,
                               State* external_report_state);

}  // namespace pelmora77

// The login step of entering a base: the user list of the base, the command-line credentials or
// the login window, and what an accepted login leaves in the state and the settings.
#include <windows.h>

#include "app/launcher/login/win32/login_dialog.h"
#include "app/launcher/state/launcher_internal.h"
#include "app/launcher/state/user_registry.h"
#include "app/launcher/window/win32/launcher_window.h"
#include "app/presentation/win32/modal_scope.h"
#include "platform/path_status.h"

namespace pelmora77 {
namespace {

// A refusal of the login on the command line, where no window may ask again.
LoginOutcome log_in_from_command_line(State& state, UserList& users) {
  LoginOutcome outcome;
  if (!users.loaded) {
    outcome.message = u"Файл usrdef\\users.usr не распознан: " + users.error;
    return outcome;
  }
  int64_t index = -1;
  for (size_t i = 0; i < users.users.size(); ++i) {
    if (equal_ignoring_case(users.users[i].name, state.login)) index = static_cast<int64_t>(i);
  }
  if (index < 0) {
    outcome.message = u"Неверное имя пользователя или пароль.";
    return outcome;
  }
  std::u16string password;
  {
    const RevealedText given = state.password.reveal();
    password = given.text();
  }
  AuthenticationResult result = authenticate_user(users, index, password);  // wipes password
  outcome.status = result.status;
  outcome.message = std::move(result.message);
  outcome.user = std::move(result.user);
  outcome.password = std::move(result.password);
  return outcome;
}

void report_refusal(State& state, const LoginOutcome& outcome, const char* code) {
  state.phase = "database_entry";
  state.failure_code = code;
  state.failure_message = outcome.message;
  if (state.api_own_session) return;
  presentation::show_message_box(static_cast<HWND>(state.launcher_window),
                                 std::wstring(outcome.message.begin(), outcome.message.end()),
                                 L"Pelmora: вход", MB_OK | MB_ICONWARNING);
}

}  // namespace

bool log_in_to_base(State& state, const BaseEntry& entry) {
  const std::u16string users_path = join_path(join_path(entry.path, u"usrdef"), u"users.usr");
  if (platform::path_status(users_path).kind == platform::PathKind::missing) {
    state.user_logged_in = false;
    state.user_interface_name.clear();
    state.user_rights_name.clear();
    return true;
  }
  UserList users = read_users_file(users_path);
  const bool from_command_line = state.credentials_from_command_line && !state.login.empty();
  LoginOutcome outcome =
      from_command_line
          ? log_in_from_command_line(state, users)
          : own_runtime_login(static_cast<HWND>(state.launcher_window), entry, std::move(users),
                              state.external_report_mode ? &state : nullptr);
  if (outcome.status == kAuthenticationNone) return false;  // cancelled
  if (outcome.status != kAuthenticationAccepted) {
    report_refusal(state, outcome,
                   from_command_line ? "own-runtime-login-refused"
                                     : "own-runtime-auth-capability-unavailable");
    return false;
  }
  state.login = outcome.user.name;
  state.user_interface_name = outcome.user.interface_name;
  state.user_rights_name = outcome.user.rights_name;
  state.password = std::move(outcome.password);
  state.user_logged_in = true;
  remember_login(user_registry(), entry.path, state.login);
  return true;
}

}  // namespace pelmora77

// The fixed texts and small decisions of entering a base that need no window: the rows under
// which each stage's failure is reported, the session summary shown by the working window, and
// the login with credentials from the command line against the base's user list.
#pragma once

#include <string>

#include "app/launcher/login/user_authentication.h"
#include "app/launcher/state/application_state.h"

namespace pelmora77 {

enum class StartupStage {
  login,
  model_handover,
  metadata_index,
  rights_and_interface,
  menus_and_panels,
  business_session,
};

struct StartupFailureRow {
  const char16_t* caption;
  const char* code;
  const char16_t* area;
  int32_t number;
};

// The caption, code, area and number of a stage's failure; the model hand-over and the metadata
// index differ by the configuration source (1 Src, 2 MD).
StartupFailureRow startup_failure_row(StartupStage stage, int32_t authority);

// The summary the working window is opened with.
std::u16string session_summary(const State& state);

// The users file's state as the entry sees it.
enum class UsersFileState {
  absent,    // no usrdef\users.usr: authorization off
  no_users,  // read, but it lists nobody: authorization off
  users,     // read with users: a login is needed
  damaged,   // present but not readable: a login failure, never "authorization off"
};
UsersFileState classify_users_file(bool exists, const UserList& users);

// The login with credentials from the command line: a damaged list fails with
// "Файл usrdef\users.usr не распознан: " and its error; an empty login or no user of that name
// (first match, ignoring case) with "Пользователь для запуска не найден."; otherwise the
// password check. The password is wiped whatever the outcome.
AuthenticationResult log_in_with_credentials(const UserList& users, const std::u16string& login,
                                             std::u16string& password);

// Remembers the entered base ("LauncherLastDatabasePath") and, when that write succeeded, the
// logged-in user with its base, or deletes both user values when nobody logged in. 0 or the
// first failed write's code.
uint32_t remember_entry(IUserRegistry& registry, const std::u16string& base_folder,
                        const UserRecord* logged_in_user);

}  // namespace pelmora77

// Who may enter a base: the choice lines of the login dialog built from the base's user list,
// the user preselected for the base, the check of the chosen user's typed password, and the
// growing pause after refused attempts. Window-free, so that the rules are tested on both
// builds; the dialog itself is app/launcher/login/win32/login_dialog.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/launcher/login/protected_text.h"
#include "metadata/compound/users_file.h"

namespace pelmora77 {

class IUserRegistry;

enum AuthenticationStatus : int32_t {
  kAuthenticationNone = 0,
  kAuthenticationRefused = 2,
  kAuthenticationAccepted = 3
};

struct AuthenticationResult {
  int32_t status = kAuthenticationNone;
  std::u16string message;
  UserRecord user;  // the accepted user
  bool accepted = false;
  // The typed password, only on acceptance and only protected; the caller moves it into the
  // application state.
  ProtectedText password;
};

// Checks the typed password of the user at index (-1 or past the end: none chosen) and wipes
// the caller's password text, whatever the outcome.
AuthenticationResult authenticate_user(const UserList& users, int64_t index,
                                       std::u16string& password);

// One line of the user choice: its text and the user's index in the list.
struct LoginChoice {
  std::u16string text;
  size_t index = 0;
};

// A line per usable user in list order: the name, or "name (full name)" when the full name is
// not empty and differs from the name ignoring case.
std::vector<LoginChoice> login_choices(const UserList& users);

// The line to select: the first whose user name equals the preferred login ignoring case, else
// the first line; empty when there are no lines.
std::optional<size_t> preselected_choice(const std::vector<LoginChoice>& choices,
                                         const UserList& users,
                                         const std::optional<std::u16string>& preferred);

// The last login of this base ("LauncherLastUserLogin" when "LauncherLastUserDatabasePath"
// names the same base ignoring case); empty when the last login was to another base.
std::optional<std::u16string> preferred_login_for_base(IUserRegistry& registry,
                                                       const std::u16string& base_path);

// Remembers the base and the user after a successful login; 0 or the first failed write's code.
uint32_t remember_login(IUserRegistry& registry, const std::u16string& base_path,
                        const std::u16string& login);

// The pause before the next try after refused logins: none before the first refusal, then
// 500 ms doubling with each further refusal up to 8 s; an accepted login starts over. One per
// process, so that closing and reopening the dialog does not skip it.
class LoginThrottle {
 public:
  static constexpr uint32_t kFirstDelayMs = 500;
  static constexpr uint32_t kLongestDelayMs = 8000;

  // The pause that a refusal at this moment imposes.
  uint32_t record_refusal(uint64_t now_ms);
  void record_acceptance();
  // Milliseconds still to wait at now (0: a try may go ahead).
  uint32_t remaining(uint64_t now_ms) const;

 private:
  uint32_t refusals_ = 0;
  uint64_t ready_at_ = 0;
};

LoginThrottle& login_throttle();

}  // namespace pelmora77

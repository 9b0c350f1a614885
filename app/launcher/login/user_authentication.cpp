// The login rules of the launcher.
#include "app/launcher/login/user_authentication.h"

#include <algorithm>

#include "app/launcher/state/launcher_internal.h"
#include "app/launcher/state/user_registry.h"

namespace pelmora77 {
namespace {

bool is_known_password_form(const std::string& field) {
  return field == users_file::kNoPasswordMarker || field.size() == 32;
}

AuthenticationResult refused(std::u16string message) {
  AuthenticationResult result;
  result.status = kAuthenticationRefused;
  result.message = std::move(message);
  return result;
}

}  // namespace

AuthenticationResult authenticate_user(const UserList& users, int64_t index,
                                       std::u16string& password) {
  struct WipeOnReturn {
    std::u16string& text;
    ~WipeOnReturn() { wipe_text(text); }
  } wipe{password};
  if (!users.loaded || index < 0 || static_cast<uint64_t>(index) >= users.users.size()) {
    return refused(u"Список пользователей из usrdef\\users.usr не прочитан.");
  }
  const UserRecord& user = users.users[static_cast<size_t>(index)];
  if (!is_known_password_form(user.password_field)) {
    return refused(
        u"Для выбранного пользователя обнаружен неподтверждённый legacy-формат пароля. Вход "
        u"безопасно заблокирован; требуется контрольная запись из штатного конфигуратора "
        u"7.70.027.");
  }
  if (!user.valid || !verify_user_password(user, password)) {
    return refused(u"Неверное имя пользователя или пароль.");
  }
  AuthenticationResult result;
  result.status = kAuthenticationAccepted;
  result.message = u"Вход выполнен.";
  result.user = user;
  result.accepted = true;
  result.password.assign(password);
  return result;
}

std::vector<LoginChoice> login_choices(const UserList& users) {
  std::vector<LoginChoice> choices;
  for (size_t i = 0; i < users.users.size(); ++i) {
    const UserRecord& user = users.users[i];
    if (!user.valid) continue;
    std::u16string text = user.name;
    if (!user.full_name.empty() && !equal_ignoring_case(user.full_name, user.name)) {
      text += u" (" + user.full_name + u")";
    }
    choices.push_back({std::move(text), i});
  }
  return choices;
}

std::optional<size_t> preselected_choice(const std::vector<LoginChoice>& choices,
                                         const UserList& users,
                                         const std::optional<std::u16string>& preferred) {
  if (choices.empty()) return std::nullopt;
  if (preferred.has_value()) {
    for (size_t line = 0; line < choices.size(); ++line) {
      if (equal_ignoring_case(users.users[choices[line].index].name, *preferred)) return line;
    }
  }
  return 0;
}

std::optional<std::u16string> preferred_login_for_base(IUserRegistry& registry,
                                                       const std::u16string& base_path) {
  const std::u16string last_base = read_settings_text(registry, u"LauncherLastUserDatabasePath");
  if (last_base.empty() || !equal_ignoring_case(last_base, base_path)) return std::nullopt;
  return registry.read_text(kSettingsKey, u"LauncherLastUserLogin", 32768);
}

uint32_t remember_login(IUserRegistry& registry, const std::u16string& base_path,
                        const std::u16string& login) {
  for (const auto& [name, value] : {std::pair{u"LauncherLastDatabasePath", &base_path},
                                    std::pair{u"LauncherLastUserDatabasePath", &base_path},
                                    std::pair{u"LauncherLastUserLogin", &login}}) {
    const uint32_t error = registry.write_text(kSettingsKey, name, *value);
    if (error != 0) return error;
  }
  return 0;
}

uint32_t LoginThrottle::record_refusal(uint64_t now_ms) {
  ++refusals_;
  const uint32_t doublings = std::min<uint32_t>(refusals_ - 1, 8);
  const uint32_t delay = std::min<uint32_t>(kFirstDelayMs << doublings, kLongestDelayMs);
  ready_at_ = now_ms + delay;
  return delay;
}

void LoginThrottle::record_acceptance() {
  refusals_ = 0;
  ready_at_ = 0;
}

uint32_t LoginThrottle::remaining(uint64_t now_ms) const {
  return now_ms >= ready_at_ ? 0 : static_cast<uint32_t>(ready_at_ - now_ms);
}

LoginThrottle& login_throttle() {
  static LoginThrottle throttle;
  return throttle;
}

}  // namespace pelmora77

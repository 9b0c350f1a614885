#include "app/launcher/login/user_authentication.h"

#include <gtest/gtest.h>

#include "tests/app/launcher/state/fake_user_registry.h"

namespace pelmora77 {
namespace {

UserRecord login_user(std::u16string name, std::u16string full_name, std::string password_field,
                      bool valid = true) {
  UserRecord user;
  user.name = std::move(name);
  user.full_name = std::move(full_name);
  user.interface_name = u"Общий";
  user.rights_name = u"Администратор";
  user.password_field = std::move(password_field);
  user.valid = valid;
  return user;
}

// Администратор without a password, Кладовщик with "склад-7", a user whose stored field has an
// unknown form, and one the reader marked unusable.
UserList login_fixture() {
  UserList list;
  list.loaded = true;
  list.users = {login_user(u"Администратор", u"администратор", users_file::kNoPasswordMarker),
                login_user(u"Кладовщик", u"Петров П. П.", users_file::password_digest(u"склад-7")),
                login_user(u"Старый", u"Старый", "12345"),
                login_user(u"Сломанный", u"", users_file::kNoPasswordMarker, false)};
  return list;
}

TEST(UserAuthentication, DecidesEachCaseWithThePartsMessage) {
  const std::u16string wrong = u"Неверное имя пользователя или пароль.";
  struct Case {
    const char* what;
    int64_t index;
    std::u16string password;
    int32_t status;
    std::u16string message;
  };
  const Case cases[] = {
      {"no password", 0, u"", kAuthenticationAccepted, u"Вход выполнен."},
      {"no password but one typed", 0, u"x", kAuthenticationRefused, wrong},
      {"right password", 1, u"склад-7", kAuthenticationAccepted, u"Вход выполнен."},
      {"letter case of the password is not kept by the digest", 1, u"СКЛАД-7",
       kAuthenticationAccepted, u"Вход выполнен."},
      {"wrong password", 1, u"склад-8", kAuthenticationRefused, wrong},
      {"empty password for a user with one", 1, u"", kAuthenticationRefused, wrong},
      {"unknown stored form is refused before the check", 2, u"", kAuthenticationRefused,
       u"Для выбранного пользователя обнаружен неподтверждённый legacy-формат пароля. Вход "
       u"безопасно заблокирован; требуется контрольная запись из штатного конфигуратора "
       u"7.70.027."},
      {"unusable user", 3, u"", kAuthenticationRefused, wrong},
      {"no user chosen", -1, u"", kAuthenticationRefused,
       u"Список пользователей из usrdef\\users.usr не прочитан."},
      {"index past the list", 4, u"", kAuthenticationRefused,
       u"Список пользователей из usrdef\\users.usr не прочитан."},
  };
  const UserList users = login_fixture();
  for (const Case& c : cases) {
    std::u16string typed = c.password;
    const AuthenticationResult result = authenticate_user(users, c.index, typed);
    EXPECT_EQ(result.status, c.status) << c.what;
    EXPECT_EQ(result.message, c.message) << c.what;
    EXPECT_EQ(result.accepted, c.status == kAuthenticationAccepted) << c.what;
    EXPECT_TRUE(typed.empty()) << c.what << ": the caller's copy is wiped";
    EXPECT_EQ(result.password.held(), result.accepted) << c.what;
    if (result.accepted) {
      EXPECT_EQ(result.user.name, users.users[static_cast<size_t>(c.index)].name) << c.what;
      EXPECT_EQ(result.password.reveal().text(), c.password) << c.what;
    }
  }
}

TEST(UserAuthentication, AnUnreadListRefusesEveryone) {
  UserList users = login_fixture();
  users.loaded = false;
  std::u16string typed;
  const AuthenticationResult result = authenticate_user(users, 0, typed);
  EXPECT_EQ(result.status, kAuthenticationRefused);
  EXPECT_EQ(result.message, u"Список пользователей из usrdef\\users.usr не прочитан.");
}

TEST(UserAuthentication, ChoiceLinesAndPreselection) {
  const UserList users = login_fixture();
  const std::vector<LoginChoice> choices = login_choices(users);
  ASSERT_EQ(choices.size(), 3u) << "the unusable user is not offered";
  EXPECT_EQ(choices[0].text, u"Администратор") << "a full name differing only in case is dropped";
  EXPECT_EQ(choices[1].text, u"Кладовщик (Петров П. П.)");
  EXPECT_EQ(choices[2].text, u"Старый");
  EXPECT_EQ(choices[1].index, 1u);

  struct Case {
    std::optional<std::u16string> preferred;
    size_t line;
  };
  const Case cases[] = {{std::nullopt, 0}, {u"кладовщик", 1}, {u"Нет такого", 0}, {u"", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(preselected_choice(choices, users, c.preferred), c.line)
        << (c.preferred ? std::string(c.preferred->begin(), c.preferred->end()) : "none");
  }
  EXPECT_EQ(preselected_choice({}, users, u"Кладовщик"), std::nullopt);
}

TEST(UserAuthentication, TheLastLoginIsOfferedOnlyForItsOwnBase) {
  test::FakeUserRegistry registry;
  EXPECT_EQ(preferred_login_for_base(registry, u"C:\\Bases\\Trade\\"), std::nullopt);
  ASSERT_EQ(remember_login(registry, u"C:\\Bases\\Trade\\", u"Кладовщик"), 0u);
  EXPECT_EQ(read_settings_text(registry, u"LauncherLastDatabasePath"), u"C:\\Bases\\Trade\\");
  EXPECT_EQ(preferred_login_for_base(registry, u"c:\\bases\\TRADE\\"), u"Кладовщик");
  EXPECT_EQ(preferred_login_for_base(registry, u"C:\\Bases\\Other\\"), std::nullopt);
  registry.write_error = 5;
  EXPECT_EQ(remember_login(registry, u"C:\\Bases\\Other\\", u"Администратор"), 5u);
}

TEST(UserAuthentication, RefusalsImposeAGrowingPause) {
  LoginThrottle throttle;
  EXPECT_EQ(throttle.remaining(1000), 0u);
  const uint32_t expected[] = {500, 1000, 2000, 4000, 8000, 8000, 8000};
  uint64_t now = 1000;
  for (const uint32_t delay : expected) {
    EXPECT_EQ(throttle.record_refusal(now), delay);
    EXPECT_EQ(throttle.remaining(now), delay);
    EXPECT_EQ(throttle.remaining(now + delay - 1), 1u);
    now += delay;
    EXPECT_EQ(throttle.remaining(now), 0u);
  }
  throttle.record_acceptance();
  EXPECT_EQ(throttle.remaining(now), 0u);
  EXPECT_EQ(throttle.record_refusal(now), 500u) << "an accepted login starts over";
}

}  // namespace
}  // namespace pelmora77

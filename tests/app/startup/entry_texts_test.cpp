// The window-free rules of entering a base: the failure rows of the stages, the users file's
// states (a damaged file is never "authorization off"), the command-line login with its
// differences from the login window, the summary and what is remembered.
#include "app/startup/entry_texts.h"

#include <gtest/gtest.h>

#include "app/launcher/state/user_registry.h"
#include "metadata/model/metadata_universe.h"
#include "tests/app/launcher/state/fake_user_registry.h"
#include "tests/support/users_file_writer.h"

namespace pelmora77 {
namespace {

TEST(EntryTexts, FailureRows) {
  struct Case {
    StartupStage stage;
    int32_t authority;
    const char* code;
    const char16_t* area;
    int32_t number;
  } cases[] = {
      {StartupStage::login, 1, "own-runtime-auth-capability-unavailable", u"User/Auth", 13},
      {StartupStage::model_handover, 1, "src-workspace-rejected", u"Src", 13},
      {StartupStage::model_handover, 2, "md-configuration-index-rejected", u"1Zu7.MD", 13},
      {StartupStage::metadata_index, 1, "application-model-index-rejected",
       u"Src/ОбъектыМетаданных.txt", 11},
      {StartupStage::metadata_index, 2, "application-model-index-rejected",
       u"Metadata/Main MetaData Stream", 11},
      {StartupStage::rights_and_interface, 1, "src-user-interface-layout-rejected",
       u"Src/Права|Интерфейсы", 11},
      {StartupStage::menus_and_panels, 2, "src-user-interface-selection-rejected",
       u"Src/Права|Интерфейсы", 5},
      {StartupStage::business_session, 1, "startup-global-module-initialization-failed",
       u"Startup/LanguageSession", 1627},
  };
  for (const Case& c : cases) {
    const StartupFailureRow row = startup_failure_row(c.stage, c.authority);
    EXPECT_STREQ(row.code, c.code);
    EXPECT_EQ(std::u16string(row.area), c.area);
    EXPECT_EQ(row.number, c.number);
  }
  EXPECT_EQ(std::u16string(startup_failure_row(StartupStage::model_handover, 1).caption),
            u"Pelmora: рабочий каталог Src");
}

UserList two_users() {
  UserList users;
  users.loaded = true;
  UserRecord admin;
  admin.name = u"Администратор";
  admin.password_field = users_file::kNoPasswordMarker;
  admin.valid = true;
  UserRecord keeper;
  keeper.name = u"Кладовщик";
  keeper.password_field = users_file::password_digest(u"склад77");
  keeper.valid = true;
  users.users = {admin, keeper};
  return users;
}

TEST(EntryTexts, UsersFileStates) {
  UserList damaged;
  damaged.error = u"compound-document-header-invalid";
  UserList empty;
  empty.loaded = true;
  EXPECT_EQ(classify_users_file(false, UserList()), UsersFileState::absent);
  EXPECT_EQ(classify_users_file(true, damaged), UsersFileState::damaged);
  EXPECT_EQ(classify_users_file(true, empty), UsersFileState::no_users);
  EXPECT_EQ(classify_users_file(true, two_users()), UsersFileState::users);
}

TEST(EntryTexts, CommandLineLogin) {
  struct Case {
    const char16_t* login;
    const char16_t* password;
    int32_t status;
    const char16_t* message;
  } cases[] = {
      {u"кладовщик", u"склад77", kAuthenticationAccepted, u"Вход выполнен."},
      {u"Кладовщик", u"неверно", kAuthenticationRefused, u"Неверное имя пользователя или пароль."},
      {u"Бухгалтер", u"склад77", kAuthenticationRefused, u"Пользователь для запуска не найден."},
      {u"", u"склад77", kAuthenticationRefused, u"Пользователь для запуска не найден."},
  };
  for (const Case& c : cases) {
    std::u16string password = c.password;
    const AuthenticationResult result = log_in_with_credentials(two_users(), c.login, password);
    EXPECT_EQ(result.status, c.status) << std::string(c.login, c.login + 0);
    EXPECT_EQ(result.message, c.message);
    EXPECT_TRUE(password.empty()) << "the password is wiped whatever the outcome";
  }
  UserList damaged;
  damaged.error = u"повреждён";
  std::u16string password = u"x";
  EXPECT_EQ(log_in_with_credentials(damaged, u"Кладовщик", password).message,
            u"Файл usrdef\\users.usr не распознан: повреждён");
}

TEST(EntryTexts, SummaryAndRemembering) {
  test::FakeUserRegistry registry;
  State state(registry);
  state.configuration_authority = kConfigurationSourceSrc;
  state.interface_source_text = u"Общий";
  state.interface_commands = {u"catalog", u"document", u"catalog"};
  EXPECT_EQ(session_summary(state),
            u"Сессия открыта собственным runtime. Пользовательский интерфейс построен по Src.\n"
            u" Авторизация в этой базе отключена. Источник интерфейса: Общий. Команд интерфейса: "
            u"3; объектов: 0; диагностик интерфейса: 0.");
  state.user_logged_in = true;
  state.logged_in_user.name = u"Кладовщик";
  state.user_interface_name = u"Общий";
  state.user_rights_name = u"Кладовщик";
  state.interface_object_kind = 1;
  EXPECT_NE(session_summary(state).find(u" Пользователь: Кладовщик; интерфейс: Общий; права: "
                                        u"Кладовщик. Источник интерфейса: Общий. Команд "
                                        u"интерфейса: 2;"),
            std::u16string::npos);

  EXPECT_EQ(remember_entry(registry, u"C:\\База\\", &state.logged_in_user), 0u);
  EXPECT_EQ(read_settings_text(registry, u"LauncherLastUserLogin"), u"Кладовщик");
  EXPECT_EQ(remember_entry(registry, u"C:\\Другая\\", nullptr), 0u);
  EXPECT_EQ(read_settings_text(registry, u"LauncherLastDatabasePath"), u"C:\\Другая\\");
  EXPECT_EQ(read_settings_text(registry, u"LauncherLastUserLogin"), u"");
}

}  // namespace
}  // namespace pelmora77

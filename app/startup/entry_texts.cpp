#include "app/startup/entry_texts.h"

#include "app/launcher/state/launcher_internal.h"
#include "app/launcher/state/user_registry.h"
#include "metadata/model/metadata_universe.h"

namespace pelmora77 {

StartupFailureRow startup_failure_row(StartupStage stage, int32_t authority) {
  const bool source_tree = authority == kConfigurationSourceSrc;
  switch (stage) {
    case StartupStage::login:
      return {u"Pelmora: вход в базу", "own-runtime-auth-capability-unavailable", u"User/Auth", 13};
    case StartupStage::model_handover:
      return source_tree ? StartupFailureRow{u"Pelmora: рабочий каталог Src",
                                             "src-workspace-rejected", u"Src", 13}
                         : StartupFailureRow{u"Pelmora: конфигурация 1Zu7.MD",
                                             "md-configuration-index-rejected", u"1Zu7.MD", 13};
    case StartupStage::metadata_index:
      return {u"Pelmora: индекс конфигурации", "application-model-index-rejected",
              source_tree ? u"Src/ОбъектыМетаданных.txt" : u"Metadata/Main MetaData Stream", 11};
    case StartupStage::rights_and_interface:
      return {u"Pelmora: интерфейс пользователя", "src-user-interface-layout-rejected",
              u"Src/Права|Интерфейсы", 11};
    case StartupStage::menus_and_panels:
      return {u"Pelmora: интерфейс пользователя", "src-user-interface-selection-rejected",
              u"Src/Права|Интерфейсы", 5};
    case StartupStage::business_session:
      break;
  }
  return {u"Pelmora: инициализация бизнес-сеанса", "startup-global-module-initialization-failed",
          u"Startup/LanguageSession", 1627};
}

std::u16string session_summary(const State& state) {
  std::u16string user_part;
  if (state.user_logged_in) {
    user_part = u" Пользователь: " + state.logged_in_user.name + u"; интерфейс: " +
                state.user_interface_name + u"; права: " + state.user_rights_name + u".";
  } else {
    user_part = u" Авторизация в этой базе отключена.";
  }
  size_t commands = 0;
  static const char16_t* const kKinds[] = {nullptr, u"catalog", u"document", u"journal"};
  for (const std::u16string& kind : state.interface_commands) {
    const int32_t restriction = state.interface_object_kind;
    if (restriction <= 0 || restriction > 3 || kind == kKinds[restriction]) ++commands;
  }
  const size_t objects = state.metadata_index ? state.metadata_index->objects().size() : 0;
  auto number = [](size_t n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
  };
  return u"Сессия открыта собственным runtime. Пользовательский интерфейс построен по " +
         configuration_source_name(state.configuration_authority, state.force_md_authority) +
         u".\n" + user_part + u" Источник интерфейса: " + state.interface_source_text +
         u". Команд интерфейса: " + number(commands) + u"; объектов: " + number(objects) +
         u"; диагностик интерфейса: " + number(static_cast<size_t>(state.interface_diagnostics)) +
         u".";
}

UsersFileState classify_users_file(bool exists, const UserList& users) {
  if (!exists) return UsersFileState::absent;
  if (!users.loaded) return UsersFileState::damaged;
  return users.users.empty() ? UsersFileState::no_users : UsersFileState::users;
}

AuthenticationResult log_in_with_credentials(const UserList& users, const std::u16string& login,
                                             std::u16string& password) {
  if (!users.loaded) {
    wipe_text(password);
    AuthenticationResult result;
    result.status = kAuthenticationRefused;
    result.message = u"Файл usrdef\\users.usr не распознан: " + users.error;
    return result;
  }
  int64_t index = -1;
  if (!login.empty()) {
    for (size_t i = 0; i < users.users.size(); ++i) {
      if (equal_ignoring_case(users.users[i].name, login)) {
        index = static_cast<int64_t>(i);
        break;
      }
    }
  }
  if (index < 0) {
    wipe_text(password);
    AuthenticationResult result;
    result.status = kAuthenticationRefused;
    result.message = u"Пользователь для запуска не найден.";
    return result;
  }
  return authenticate_user(users, index, password);
}

uint32_t remember_entry(IUserRegistry& registry, const std::u16string& base_folder,
                        const UserRecord* logged_in_user) {
  const uint32_t error =
      registry.write_text(kSettingsKey, u"LauncherLastDatabasePath", base_folder);
  if (error != 0) return error;
  if (logged_in_user != nullptr) {
    if (const uint32_t e =
            registry.write_text(kSettingsKey, u"LauncherLastUserDatabasePath", base_folder))
      return e;
    return registry.write_text(kSettingsKey, u"LauncherLastUserLogin", logged_in_user->name);
  }
  registry.delete_value(kSettingsKey, u"LauncherLastUserDatabasePath");
  registry.delete_value(kSettingsKey, u"LauncherLastUserLogin");
  return 0;
}

}  // namespace pelmora77

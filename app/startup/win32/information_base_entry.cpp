#include "app/startup/win32/information_base_entry.h"

#include <windows.h>

#include <optional>
#include <system_error>

#include "app/launcher/bases/base_list.h"
#include "app/launcher/login/win32/login_dialog.h"
#include "app/launcher/state/launcher_internal.h"
#include "app/launcher/state/user_registry.h"
#include "app/launcher/state/win32/launch_preparation.h"
#include "app/launcher/window/win32/launcher_window.h"
#include "app/presentation/win32/modal_scope.h"
#include "app/startup/data_session_opening.h"
#include "app/startup/entry_texts.h"
#include "app/startup/interface_layout_loading.h"
#include "app/startup/native_worker/win32/native_worker_start.h"
#include "app/startup/runtime_library_binding.h"
#include "app/startup/session_lifecycle.h"
#include "app/startup/stages/business_session_stage.h"
#include "app/startup/stages/menus_and_panels_stage.h"
#include "app/startup/stages/runtime_library_binding_stage.h"
#include "app/startup/stages/user_interface_layout_stage.h"
#include "app/startup/win32/startup_failure_report.h"
#include "app/startup/win32/working_window_stage.h"
#include "core/text/text.h"
#include "platform/path_status.h"

namespace pelmora77 {
namespace {

constexpr wchar_t kOwnRuntimeCaption[] = L"Pelmora: собственный runtime";

std::wstring wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

HWND launcher_of(const State& state) { return static_cast<HWND>(state.launcher_window); }

void give_launcher_back(State& state) {
  HWND launcher = launcher_of(state);
  HWND shell = static_cast<HWND>(state.shell_window);
  if (state.api_own_session || launcher == nullptr || !IsWindow(launcher)) return;
  if (shell != nullptr && IsWindow(shell)) return;
  EnableWindow(launcher, TRUE);
  ShowWindow(launcher, SW_SHOW);
  SetForegroundWindow(launcher);
}

// The wait cursor over the launcher while the entry works.
class WaitCursorScope {
 public:
  WaitCursorScope() : previous_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
  ~WaitCursorScope() { end(); }
  void end() {
    if (ended_) return;
    ended_ = true;
    SetCursor(previous_ != nullptr ? previous_ : LoadCursorW(nullptr, IDC_ARROW));
  }

 private:
  HCURSOR previous_;
  bool ended_ = false;
};

std::u16string system_error_text(DWORD error) {
  wchar_t buffer[513] = {};
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, buffer, 512, nullptr);
  std::u16string text(buffer, buffer + length);
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r')) text.pop_back();
  return text.empty() ? u"Не удалось войти в базу" : text;
}

bool exclusive_entry_requested(const State& state) {
  if (read_environment_text(u"PELMORA77_TEST_EXCLUSIVE_SESSION") == "1") return true;
  HWND check = static_cast<HWND>(state.controls.exclusive_check);
  if (check != nullptr && IsWindow(check))
    return SendMessageW(check, BM_GETCHECK, 0, 0) == BST_CHECKED;
  return state.exclusive;
}

void wipe_password(State& state) { state.password.clear(); }

// The own runtime's stages after the login; every abort reports and returns false.
class StagedStart {
 public:
  StagedStart(State& state, const BaseEntry& entry) : state_(state), entry_(entry) {}

  bool run();

 private:
  void status(const wchar_t* text) { set_launcher_status(state_, text); }
  bool fail(StartupStage stage, const std::u16string& message) {
    release_session_runtime(state_);
    report_startup_failure(state_, startup_failure_row(stage, state_.configuration_authority),
                           message);
    return false;
  }
  bool fail_with_box(const std::u16string& message) {
    release_session_runtime(state_);
    if (preparation_) preparation_->end();
    if (!state_.api_own_session)
      presentation::show_message_box(launcher_of(state_), wide(message), kOwnRuntimeCaption,
                                     MB_OK | MB_ICONERROR);
    return false;
  }
  bool attach_runtime();

  State& state_;
  const BaseEntry& entry_;
  std::optional<LaunchPreparation> preparation_;
};

bool StagedStart::attach_runtime() {
  if (state_.configuration_authority == kConfigurationSourceSrc) {
    state_.runtime_note = u"authority=Src; 1Zu7.MD/Pelmora session not opened";
    return true;
  }
  if (!probe_runtime_library(state_.program_folder))
    return fail_with_box(
        u"Не найдена наша Pelmora.dll. Автоматический запуск штатного 1zu7.exe "
        u"запрещён для собственного runtime.");
  std::u16string message;
  if (!run_runtime_library_binding_stage(state_, entry_, state_.mode, state_.locked_exclusively,
                                         &message)) {
    release_session_runtime(state_);
    if (preparation_) preparation_->end();
    if (!message.empty() && !state_.api_own_session)
      presentation::show_message_box(launcher_of(state_), wide(message), kOwnRuntimeCaption,
                                     MB_OK | MB_ICONERROR);
    return false;
  }
  return true;
}

bool StagedStart::run() {
  const std::u16string& base = entry_.path;
  // Model hand-over.
  preparation_.emplace(prepare_launch(state_, entry_));
  status(L"Передача подготовленной модели runtime...");
  std::u16string message;
  if (!prepare_runtime_model(state_, base, &message))
    return fail(StartupStage::model_handover, message);
  state_.startup_state = 2;
  if (!state_.global_module_future.valid() && state_.source_root_accepted &&
      !state_.global_module_future_taken) {
    const std::u16string root = state_.source_root->root;
    state_.global_module_future = start_global_module_task<StartupGlobalModuleResult>(
        [root] { return prepare_src_global_module(root); });
  }
  start_background_data_session(state_, base);
  preparation_->end();

  state_.eager_business_session = false;
  // The accepted password goes to the native worker when the legacy platform is installed, and
  // is wiped either way.
  start_native_worker_client(state_);

  // Own runtime attach.
  preparation_.emplace(prepare_launch(state_, entry_));
  status(L"Подключение собственного runtime...");
  if (!attach_runtime()) return false;

  status(L"Проверка структуры информационной базы...");
  std::u16string structure;
  if (!report_configuration_authority(state_.configuration_authority == kConfigurationSourceSrc,
                                      &structure))
    return fail_with_box(structure);
  if (!state_.runtime_note.empty()) structure += u"\nRuntime: " + state_.runtime_note;

  status(L"Использование стартового индекса метаданных...");
  if (!state_.model_index_ready)
    return fail(StartupStage::metadata_index, state_.model_index_error);

  if (state_.user_logged_in) {
    status(L"Загрузка прав и интерфейса пользователя...");
    if (!run_user_interface_layout_stage(state_, &message))
      return fail(StartupStage::rights_and_interface,
                  message +
                      u"\nТехнический контур можно включить только для диагностики "
                      u"разметки.");
  }

  status(L"Формирование меню и панелей...");
  if (!run_menus_and_panels_stage(state_, &message))
    return fail(StartupStage::menus_and_panels,
                message +
                    u"\nДоступ ко всем объектам конфигурации не будет открыт "
                    u"автоматически.");

  HWND launcher = launcher_of(state_);
  state_.defer_business_session = !state_.eager_business_session && !state_.external_report_mode &&
                                  state_.renderer != 1 && launcher != nullptr;
  if (!state_.defer_business_session) {
    status(L"Инициализация бизнес-сеанса...");
    state_.business_session_start_tick = GetTickCount64();
    if (!start_business_session(state_, &message))
      return fail(StartupStage::business_session, message);
    state_.business_session_end_tick = GetTickCount64();
  }
  // The deferred session takes the prepared global module first: its outcome is known now.
  std::string module_text, module_error;
  state_.global_module_outcome =
      prepare_global_module(state_, &module_text, &module_error) ? "ok" : module_error;

  status(L"Подключение сервисов runtime...");
  if (state_.external_report_mode && launcher != nullptr) {
    preparation_->end();
    return true;
  }
  if (launcher == nullptr) {
    release_session_runtime(state_);
    preparation_->end();
    const std::u16string text =
        structure +
        u"\n\nБаза открыта собственным runtime. Закрыто\nПолный режим базы, формы и "
        u"прикладные объекты ещё не реализованы. Штатный 1zu7.exe не запускался.";
    presentation::show_message_box(nullptr, wide(text), kOwnRuntimeCaption,
                                   MB_OK | MB_ICONINFORMATION);
    return true;
  }

  status(L"Открытие рабочего окна...");
  const std::u16string summary = session_summary(state_);
  preparation_->end();
  return open_working_window(state_, summary);
}

}  // namespace

void release_base_lock(State& state) {
  if (state.lock_file != nullptr) CloseHandle(static_cast<HANDLE>(state.lock_file));
  state.lock_file = nullptr;
  state.locked_exclusively = false;
}

bool start_legacy_platform(State& state, const std::u16string& base_folder,
                           const std::u16string& mode) {
  if (!state.legacy_platform_enabled) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  const std::u16string executable = join_path(state.legacy_platform_folder, u"1zu7.exe");
  if (GetFileAttributesW(wide(executable).c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  auto quoted = [](const std::u16string& text) {
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (char16_t c : text) {
      if (c == u'\\') {
        ++backslashes;
        continue;
      }
      out.append(c == u'"' ? backslashes * 2 + 1 : backslashes, L'\\');
      backslashes = 0;
      out.push_back(static_cast<wchar_t>(c));
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
  };
  std::wstring command = quoted(executable) + L" " + wide(mode) + L" /D" + quoted(base_folder);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  const std::wstring folder = wide(state.legacy_platform_folder);
  if (!CreateProcessW(wide(executable).c_str(), command.data(), nullptr, nullptr, FALSE,
                      CREATE_UNICODE_ENVIRONMENT, nullptr, folder.c_str(), &startup, &process))
    return false;
  CloseHandle(process.hThread);
  state.legacy_process = process.hProcess;
  state.legacy_process_id = process.dwProcessId;
  state.standard_mode = true;
  return true;
}

bool enter_information_base(State& state) {
  HWND launcher = launcher_of(state);
  HWND list = control(state, kBaseListId);
  const LRESULT row = list != nullptr ? SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR;
  if (row < 0 || static_cast<size_t>(row) >= state.bases.size()) {
    presentation::show_message_box(launcher, L"Выберите информационную базу.", L"Запуск 1Zu7",
                                   MB_OK | MB_ICONINFORMATION);
    return false;
  }
  // A copy: the login runs a modal loop, during which the list may change.
  const BaseEntry entry = state.bases[static_cast<size_t>(row)];
  if (!is_information_base_folder(entry.path)) {
    presentation::show_message_box(launcher, L"Каталог не существует или не содержит 1Zu7.MD.",
                                   L"Запуск 1Zu7", MB_OK | MB_ICONERROR);
    return false;
  }
  if (state.legacy_process != nullptr) return true;
  WaitCursorScope wait_cursor;
  state.stage_history.clear();
  auto abort = [&] {
    invalidate_startup_generation(state);
    wipe_password(state);
    give_launcher_back(state);
    wait_cursor.end();
    return false;
  };

  const bool standard_mode = state.standard_mode_requested != 0;
  if (!standard_mode) {
    // Lock.
    state.current_base_path = entry.path;
    const bool exclusive = exclusive_entry_requested(state);
    if (state.lock_file != nullptr) return false;
    const std::wstring lock_path = wide(join_path(entry.path, u"1zu7.lck"));
    HANDLE lock = CreateFileW(lock_path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              exclusive ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (lock == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      state.phase = exclusive ? "exclusive_entry" : "database_entry";
      state.failure_number = static_cast<int32_t>(error);
      state.failure_code = exclusive ? "exclusive-database-entry-failed" : "database-entry-failed";
      state.failure_message = system_error_text(error);
      if (!state.api_own_session) {
        const std::u16string text =
            (exclusive ? u"Монопольный вход невозможен.\n" : u"Вход в базу невозможен.\n") +
            entry.path + u"\n" + state.failure_message;
        presentation::show_message_box(launcher, wide(text), L"Pelmora: вход в базу",
                                       MB_OK | MB_ICONWARNING);
      }
      return abort();
    }
    release_base_lock(state);
    state.lock_file = lock;
    state.locked_exclusively = exclusive;
    invalidate_startup_generation(state);
    ++state.startup_generation;
    state.entry_start_tick = GetTickCount64();
    state.defer_business_session = false;

    // Configuration source, and the preload while the login runs.
    try {
      state.configuration_authority =
          choose_configuration_source(entry.path, state.force_md_authority);
    } catch (const std::system_error& failure) {
      report_startup_failure(state, startup_failure_row(StartupStage::model_handover, 1),
                             utf8_to_utf16(failure.what()));
      return abort();
    }
    state.startup_state = 1;
    start_startup_futures(state, entry.path);

    // Users and login.
    state.logged_in_user = UserRecord();
    state.user_logged_in = false;
    state.authorization_state = 0;
    state.user_interface_name.clear();
    state.user_rights_name.clear();
    state.current_rights.reset();
    reset_user_interface_and_rights(state);
    state.menus_built = false;
    const std::u16string users_path = join_path(join_path(entry.path, u"usrdef"), u"users.usr");
    const platform::PathStatus users_status = platform::path_status(users_path);
    UserList users;
    if (users_status.kind != platform::PathKind::missing) users = read_users_file(users_path);
    const UsersFileState users_state =
        classify_users_file(users_status.kind != platform::PathKind::missing, users);
    if (users_state == UsersFileState::absent || users_state == UsersFileState::no_users) {
      state.authorization_state = 1;
      wipe_password(state);
    } else {
      AuthenticationResult outcome;
      if (state.credentials_from_command_line) {
        std::u16string password;
        {
          const RevealedText given = state.password.reveal();
          password = given.text();
        }
        wipe_password(state);
        outcome = log_in_with_credentials(users, state.login, password);
      } else {
        LoginOutcome login = own_runtime_login(launcher, entry, std::move(users),
                                               state.external_report_mode ? &state : nullptr);
        outcome.status = login.status;
        outcome.message = std::move(login.message);
        outcome.user = std::move(login.user);
        outcome.password = std::move(login.password);
      }
      if (outcome.status == kAuthenticationNone) return abort();  // cancelled
      if (outcome.status != kAuthenticationAccepted) {
        report_startup_failure(
            state, startup_failure_row(StartupStage::login, state.configuration_authority),
            outcome.message.empty() ? u"Не удалось прочитать данные для входа в базу."
                                    : outcome.message);
        return abort();
      }
      login_throttle().record_acceptance();
      state.logged_in_user = outcome.user;
      state.login = outcome.user.name;
      state.user_interface_name = outcome.user.interface_name;
      state.user_rights_name = outcome.user.rights_name;
      state.user_logged_in = true;
      state.authorization_state = 3;
      state.password = std::move(outcome.password);
    }
  }

  // Remember.
  state.selected_base = entry;
  state.mode = u"DOVORUZUDI";
  remember_entry(user_registry(), entry.path,
                 state.user_logged_in ? &state.logged_in_user : nullptr);

  if (standard_mode) {
    wipe_password(state);
    if (!start_legacy_platform(state, entry.path, state.mode)) {
      const std::wstring text =
          L"Не удалось запустить 1zu7.exe (error " + std::to_wstring(GetLastError()) + L")";
      presentation::show_message_box(launcher, text, L"Запуск 1Zu7", MB_OK | MB_ICONERROR);
      return abort();
    }
    if (launcher != nullptr) {
      if (SetTimer(launcher, 77, 500, nullptr) == 0) {
        const DWORD error = GetLastError();
        ShowWindow(launcher, SW_SHOW);
        presentation::show_message_box(launcher,
                                       L"Не удалось установить контроль native runtime (error " +
                                           std::to_wstring(error) + L")",
                                       L"Запуск 1Zu7", MB_OK | MB_ICONERROR);
        return false;
      }
      ShowWindow(launcher, SW_HIDE);
    }
    return true;
  }

  StagedStart start(state, entry);
  if (!start.run()) return abort();
  wait_cursor.end();
  return true;
}

bool enter_selected_base(State& state) {
  const bool lock_held_before = state.lock_file != nullptr;
  if (enter_information_base(state)) return true;
  if (!lock_held_before) {
    invalidate_startup_generation(state);
    release_base_lock(state);
  }
  give_launcher_back(state);
  return false;
}

}  // namespace pelmora77

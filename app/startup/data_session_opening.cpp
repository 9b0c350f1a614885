#include "app/startup/data_session_opening.h"

#include <chrono>
#include <exception>

#include "app/launcher/state/launcher_internal.h"
#include "app/launcher/state/startup_timing.h"
#include "app/startup/session_lifecycle.h"
#include "core/text/text.h"
#include "core/value/saved/saved_value_store.h"
#include "core/value/saved/saved_values_path.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/session/data_session.h"
#include "platform/directory_change_watch.h"
#include "platform/file_system.h"
#include "platform/thread_priority.h"
#include "runtime/functions/system_parameters_store.h"
#include "storage/transaction/write_lock.h"

namespace pelmora77 {
namespace {

constexpr unsigned kSchemaWorkers = 4;

// The session's system parameters: those the user saved for this base, or the own defaults for
// today (working date today and following the calendar, journals from the working date, the
// accounting interval of the current month) when none are saved or the store cannot be read.
module::SystemParameters session_system_parameters(const State& state, const LocalDate& today) {
  value::V7Date date;
  date.year = static_cast<uint16_t>(today.year);
  date.month = static_cast<uint8_t>(today.month);
  date.day = static_cast<uint8_t>(today.day);
  const std::u16string path =
      value::saved_values_file_path(state.current_base_path, state.logged_in_user.name);
  if (!path.empty()) {
    value::SavedValueStore store(path);
    module::SystemParameters saved;
    std::string detail;
    if (module::read_system_parameters(store, date, &saved, &detail)) return saved;
  }
  return module::make_own_default_system_parameters(date);
}

}  // namespace

BackgroundDataSessionResult open_background_data_session(
    const std::u16string& base_folder, const std::shared_ptr<const ApplicationModel>& model) {
  BackgroundDataSessionResult result;
  const uint64_t start = startup_tick_milliseconds();
  try {
    if (model == nullptr || !model->indexable) {
      result.status_code = -1;
      result.message = u"Компактный индекс конфигурации не готов для provider.";
    } else {
      result.data_session = data::open_data_session(base_folder, model, kSchemaWorkers);
    }
  } catch (const std::exception& failure) {
    result.status_code = -1;
    std::u16string text = utf8_to_utf16(failure.what());
    if (text.empty())
      text.assign(failure.what(), failure.what() + std::char_traits<char>::length(failure.what()));
    result.message = u"Ошибка фоновой подготовки DBF/CDX для списков: " + text;
  } catch (...) {
    result.status_code = -1;
    result.message = u"Неизвестная ошибка фоновой подготовки DBF/CDX для списков.";
  }
  result.duration_ms = startup_tick_milliseconds() - start;
  return result;
}

void start_background_data_session(State& state, const std::u16string& base_folder) {
  if (state.configuration_authority == kConfigurationSourceNone ||
      state.background_data_session != nullptr || !state.model_index_ready)
    return;
  int32_t lock_wait_seconds = 15;
  if (state.session_runtime != nullptr) {
    std::lock_guard lock(state.session_runtime->mutex);
    lock_wait_seconds = state.session_runtime->lock_wait_seconds;
  }
  database::set_lease_timeout_ms(static_cast<uint32_t>(lock_wait_seconds) * 1000u);
  state.background_data_session = start_background_data_session_thread(
      state.background_data_session_future, base_folder, state.model,
      platform::kThreadPriorityAboveNormal, open_background_data_session);
  state.background_data_session->entry_generation = state.startup_generation;
}

bool adopt_background_data_session(State& state) {
  const std::shared_ptr<BackgroundDataSessionTask> task = state.background_data_session;
  if (state.data_session != nullptr || task == nullptr ||
      task->entry_generation != state.startup_generation ||
      task->completion.load() == kBackgroundAbandoned)
    return false;
  std::unique_lock lock(task->mutex);
  task->ready_changed.wait(lock, [&] { return task->ready; });
  if (!task->result.has_value() || task->result->data_session == nullptr) return false;
  state.data_session = task->result->data_session;
  return true;
}

bool watch_user_settings_folder(State& state) {
  if (state.user_settings_watched && !state.user_settings_folder.empty()) return true;
  const std::u16string folder = join_path(state.current_base_path, u"Настройки");
  if (!platform::create_folders(folder)) {
    show_settings_folder_failure(state, folder);
    return false;
  }
  if (!start_session_clock_timer(state)) return false;
  state.user_settings_folder = folder;
  state.date_last_seen = local_today();
  state.session_system_parameters = session_system_parameters(state, state.date_last_seen);
  state.system_parameters_loaded = true;
  // Object leases wait as long as the parameters say.
  database::set_lease_timeout_ms(
      static_cast<uint32_t>(state.session_system_parameters.lock_wait_seconds) * 1000u);
  // Without a watch (a folder that is not on a fixed local drive, say) the data change poll is
  // off for the session.
  state.base_change_watch.reset();
  std::u16string absolute;
  if (platform::absolute_path(state.current_base_path, &absolute))
    state.base_change_watch = platform::DirectoryChangeWatch::open(absolute);
  state.last_poll_tick = startup_tick_milliseconds();
  state.data_files_snapshot = snapshot_base_files(state.current_base_path);
  state.user_settings_watched = true;
  return true;
}

void close_user_settings_watch(State& state) {
  stop_session_clock_timer(state);
  state.user_settings_watched = false;
  state.user_settings_folder.clear();
  state.system_parameters_loaded = false;
  state.base_change_watch.reset();
  state.data_files_snapshot = BaseFileSnapshot();
  state.last_poll_tick = 0;
}

std::shared_ptr<data::DbfApplicationDataProvider> open_application_data_session(
    State& state, std::u16string* error) {
  if (!watch_user_settings_folder(state)) {
    if (error != nullptr) *error = u"Не удалось открыть каталог настроек пользователя.";
    return nullptr;
  }
  if (state.data_session == nullptr)
    state.data_session =
        data::open_data_session(state.current_base_path, state.model, kSchemaWorkers);
  std::shared_ptr<data::DbfApplicationDataProvider> provider =
      state.data_session->create_provider(state.user_settings_folder);
  // Without a running worker the provider writes with its own writer.
  if (provider != nullptr && state.native_worker != nullptr && state.native_worker->is_running())
    provider->set_backend_hooks(state.native_worker);
  return provider;
}

std::shared_ptr<data::DbfApplicationDataProvider> acquire_application_data_session(
    State& state, std::u16string* error) {
  adopt_background_data_session(state);
  if (state.data_provider == nullptr) {
    try {
      state.data_provider = open_application_data_session(state, error);
    } catch (const std::exception& failure) {
      if (error != nullptr) *error = utf8_to_utf16(failure.what());
      state.data_provider.reset();
    }
  }
  return state.data_provider;
}

bool complete_on_demand_startup(State& state, std::u16string* message) {
  if (!state.on_demand_startup) return true;
  abandon_background_data_session(state);
  state.on_demand_stage = 1;
  // The remaining start-up: the detailed model when the session started without it, then the
  // data session over it.
  state.on_demand_startup = false;
  if (!demand_detailed_model(state, message)) {
    state.on_demand_stage = 3;
    return false;
  }
  if (acquire_application_data_session(state, message) == nullptr) {
    state.on_demand_stage = 3;
    return false;
  }
  state.on_demand_stage = 2;
  return true;
}

}  // namespace pelmora77

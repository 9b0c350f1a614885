// The data side of an open session: the background task that opens the DBF data session while
// the UI thread builds menus, and the services made on first use — the provider of the base over
// that session (acquire_application_data_session, open_application_data_session) and the rest of
// a start-up that an entry left for later (complete_on_demand_startup). A background result of
// another entry generation, or one that was abandoned, is never adopted.
#pragma once

#include <memory>
#include <string>

#include "app/launcher/state/application_state.h"

namespace pelmora77 {

// The task's body: opens the data session of the base over the model on four schema workers.
// Every exception becomes the result's message ("Ошибка фоновой подготовки DBF/CDX для списков: "
// and its text).
BackgroundDataSessionResult open_background_data_session(
    const std::u16string& base_folder, const std::shared_ptr<const ApplicationModel>& model);

// Starts the task once per entry, when a source is chosen and the model's index is ready; sets
// the storage's lease wait from the session record (15 s when none).
void start_background_data_session(State& state, const std::u16string& base_folder);

// Takes over the session of a finished (or waits for a running) task of the current entry when
// the state has none; true when a session was adopted.
bool adopt_background_data_session(State& state);

// At the session's first need: the per-user settings folder "Настройки" of the base (made when
// missing), the session clock's timer on the launcher, the system parameters (their defaults),
// today's date, the watch on the base folder's files and the first snapshot of its data files.
// False when the folder cannot be made or the timer cannot be set; true at once when open.
bool watch_user_settings_folder(State& state);

// Ends what watch_user_settings_folder opened (the timer stopped, the watch closed).
void close_user_settings_watch(State& state);

// The provider of the open base over the state's data session (opened here when no background
// session was adopted); null when the settings folder is not available or the session cannot be
// opened (error then says why).
std::shared_ptr<data::DbfApplicationDataProvider> open_application_data_session(
    State& state, std::u16string* error);

// The state's provider, made on first use; null when none could be opened.
std::shared_ptr<data::DbfApplicationDataProvider> acquire_application_data_session(
    State& state, std::u16string* error = nullptr);

// True when nothing was left to do or the remaining start-up succeeded.
bool complete_on_demand_startup(State& state, std::u16string* message);

}  // namespace pelmora77

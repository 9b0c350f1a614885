// The ends of an entry: invalidating the start-up generation (results of the abandoned entry are
// never used again, and no UI-thread wait is made for them), releasing the runtime objects of a
// session, and the model hand-over that installs the preloaded model in the state.
#pragma once

#include <string>

#include "app/launcher/state/application_state.h"

namespace pelmora77 {

// Drops the pending preload and global-module futures without waiting (their detached tasks own
// what they use), abandons the background data session, advances the start-up generation and
// clears the start-up stage fields.
void invalidate_startup_generation(State& state);

// Releases the open session's runtime library (its snapshot closed), data provider, data session
// and session programs and resets the authorization state; the lock file stays with its owner.
void release_session_runtime(State& state);

// Installs a preload result: the model, its metadata index, the source root and the session's
// current rights definition. False with the result's error (the state's model then cleared and
// the start-up state 3).
bool install_preloaded_model(State& state, StartupPreloadResult result, std::u16string* message);

// Starts the preload (and for a source tree the global-module preparation) of the base.
void start_startup_futures(State& state, const std::u16string& base_folder);

// The model hand-over: waits for the preload of this entry (starting one when none is held) and
// installs it. False with the failure's text.
bool prepare_runtime_model(State& state, const std::u16string& base_folder,
                           std::u16string* message);

// Replaces the starting model by the detailed one when the session started without it: for a
// source tree the model is loaded again from the session's root (the state unchanged on
// failure); for the configuration file it only answers whether the file's model is held.
// Failures: "configuration-model-source-not-selected", "md-snapshot-model-unavailable" or the
// loader's text.
bool load_detailed_model_on_demand(State& state, std::u16string* error);

// The demand step: nothing when no detailed model is pending; otherwise the detailed-model stage
// goes 1 while loading and 2 or 3 after it. True when nothing was pending or the load succeeded.
bool demand_detailed_model(State& state, std::u16string* error);

}  // namespace pelmora77

// The base entry's stage "Подключение собственного runtime...": a base whose configuration is
// its source tree never loads the runtime library; a base whose configuration is its
// configuration file probes the library in the program folder (the legacy platform is never
// started in its place), binds it into the state and lists the configuration's entries.
#pragma once

#include <string>
#include <vector>

#include "app/launcher/startup/runtime_library_binding.h"
#include "app/launcher/state/application_state.h"

namespace pelmora77 {

// The runtime detail text of a source-tree session, which opens no snapshot.
inline constexpr const char16_t* kSrcRuntimeDetail =
    u"authority=Src; 1Zu7.MD/Pelmora session not opened";

// Binds the state's runtime library for the base with the state's program folder, force-MD
// flag and failure reporter; true when bound.
bool bind_runtime_library(State& state, const std::u16string& base_path,
                          const std::u16string& mode_text, bool exclusive, int source_kind,
                          const std::vector<ProjectedEntry>* projected = nullptr);

// The whole stage; false ends the entry (the failure has been shown).
bool connect_runtime_library(State& state, const std::u16string& base_path, int source_kind,
                             bool exclusive,
                             const std::vector<ProjectedEntry>* projected = nullptr);

// How the stage shows a failure: a box over the launcher while the launcher window exists,
// nothing otherwise (window code in the Windows build; silent natively).
BindingFailureReporter launcher_failure_reporter(State& state);

}  // namespace pelmora77

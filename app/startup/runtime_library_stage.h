// The runtime library's binding over the application state: the state's program folder, force-MD
// flag and launcher window (for the failure boxes) complete the request, and the state keeps
// the binding until the session is released or the state is destroyed.
#pragma once

#include <string>
#include <vector>

#include "app/launcher/state/application_state.h"
#include "app/startup/runtime_library_binding.h"

namespace pelmora77 {

// Binds the state's runtime library for the base (a binding held before is released first);
// true when bound.
bool bind_runtime_library(State& state, const std::u16string& base_path,
                          const std::u16string& mode_text, bool exclusive, int source_kind,
                          const std::vector<ProjectedEntry>* projected = nullptr);

// How the binding shows a failure: a box over the launcher while the launcher window exists,
// nothing otherwise (window code in the Windows build; silent natively).
BindingFailureReporter launcher_failure_reporter(State& state);

}  // namespace pelmora77

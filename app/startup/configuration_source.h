// Where the configuration of the base being entered comes from, and its preload: the base's
// source tree "Src" (read through the Src loader with its standard steps: accounting and rights)
// or its configuration file 1Zu7.MD. The preload runs on a thread of its own while the launcher
// goes on with the lock file and the login, and reports every failure as a text, never as an
// exception of its own. The status texts that name the source and the key under which prepared
// modules of the open model are cached live here too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "metadata/model/application_model.h"
#include "metadata/source/src_workspace.h"
#include "metadata/src_model/src_text.h"

namespace pelmora77 {

class State;

enum ConfigurationSourceKind : int32_t {
  kConfigurationSourceNone = 0,
  kConfigurationSourceSrc = 1,
  kConfigurationSourceMd = 2,
};

struct StartupPreloadResult {
  uint64_t started = 0;   // ms of the monotonic clock
  uint64_t finished = 0;  // set on every path
  bool from_source_tree = false;
  bool workspace_adopted = false;
  // The validated source root (kind 1), shared with the session once the model is handed over.
  std::shared_ptr<source::SrcWorkspace> source_root;
  std::shared_ptr<application::ApplicationModel> model;
  application::SrcLoadTimings loader_timings;
  uint64_t root_check_ms = 0;
  uint64_t md_read_ms = 0;  // kind 2: reading and decoding the configuration file
  std::u16string error;     // empty on success
};

// Kind 1 when force_md is off and the base folder holds an entry "Src" (of any type); else 2.
// A failure of the existence check other than "not found" throws std::system_error ("exists").
ConfigurationSourceKind choose_configuration_source(const std::u16string& base_folder,
                                                    bool force_md);

// The preload body; the result's error names the first failure (see the texts in the .cpp).
StartupPreloadResult preload_configuration_source(const std::u16string& base_folder, int32_t kind);

// "Src" for kind 1; otherwise "1Zu7.MD (принудительный режим)" with force_md, else
// "1Zu7.MD (резервный режим)".
std::u16string configuration_source_name(int32_t kind, bool force_md);

// The structure check's message for the chosen source; true.
bool report_configuration_authority(bool is_source_tree, std::u16string* text);

// The model identity of the open session, ':' and the decimal entry generation;
// "dovoruzudi:unbound" without a state.
std::string runtime_binding_key(const State* state);

}  // namespace pelmora77

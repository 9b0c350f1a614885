// Reading the global module's text of a configuration-file session: the stream
// "TypedText/ModuleText_Number1/MD Programm text" read through the bound runtime library (at most
// 16 MiB), inflated (at most 32 MiB) and decoded from Windows-1251 to UTF-8. The one call site
// of the runtime library's stream reader for this job.
#pragma once

#include <string>

namespace pelmora77 {

class State;

// False with "md-global-module-unavailable", "md-global-module-read-failed" or
// "md-global-module-decode-failed".
bool read_md_global_module(State& state, std::string* text, std::string* error);

}  // namespace pelmora77

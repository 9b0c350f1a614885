// Until the runtime library binds in the program and lists the configuration's streams, a
// configuration-file session has no global-module stream to read.
#include "app/startup/stages/read_md_global_module.h"

namespace pelmora77 {

bool read_md_global_module(State&, std::string* text, std::string* error) {
  text->clear();
  if (error != nullptr) *error = "md-global-module-unavailable";
  return false;
}

}  // namespace pelmora77

// Whether a source tree ("Src") can be created from a base's 1Zu7.MD: the launcher shows the
// answer on its status line. The check itself is the configuration subsystem's
// (metadata/materializer/candidate/database_src_state.h); this is its answer in the launcher's
// record.
#pragma once

#include <string>
#include <string_view>

namespace pelmora77 {

struct SrcStateCheck {
  bool can_create = false;
  std::string code;
  std::u16string message;
};

SrcStateCheck check_database_src_state(std::u16string_view base_folder);

}  // namespace pelmora77

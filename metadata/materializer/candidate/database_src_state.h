// Whether a source tree ("Src") may be created from a base's 1Zu7.MD, and the closing event of
// the creation job. The state check only looks at the file system: it creates, opens and
// deletes nothing and never throws; its Russian message is shown to the user unchanged.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora77::configuration_materializer {

struct DatabaseSrcState {
  bool ready = false;
  std::u16string code;  // "ready", "database_invalid", "src_exists", ...
  std::u16string message;
};

// The first condition that fails decides: the folder exists as a folder ("database_invalid"), is
// no link or junction ("database_reparse"), holds a plain 1Zu7.MD file ("md_missing"), and holds
// nothing named Src ("src_status_unknown" when that cannot be told, "src_exists"); "ready"
// otherwise, "eligibility_failed" when the check itself fails.
DatabaseSrcState check_database_src_state(std::u16string_view database);

// The outcome of one Src creation job, as the launcher shows it.
struct SrcCreationResult {
  bool ok = false;
  bool published = false;
  std::u16string code;
  std::u16string message;   // shown after the base path
  std::u16string database;  // the base folder as the launcher passed it
  uint32_t state = 0;       // stage the job reached
};

// The creation job is closed in this program: it writes nothing and answers at once with the
// closing event ("Закрыто") for the base, whatever the cancellation flag and the option say.
SrcCreationResult run_src_creation(const std::u16string& database, const std::atomic<bool>* cancel,
                                   bool mxl_as_is);

}  // namespace pelmora77::configuration_materializer

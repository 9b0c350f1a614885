// The one reset of the storage library's process-wide state (process_state.h).
#include "storage/process_state.h"

#include "storage/transaction/commit_steps.h"
#include "storage/transaction/write_lock.h"

namespace pelmora77::database {

void reset_storage_process_state() {
  set_lease_timeout_ms(0);
  set_commit_step_observer(nullptr);
  reset_ordered_rows_cache();
  reset_equality_index_cache();
  reset_open_file_cache();
  reset_cdx_open_files();
}

}  // namespace pelmora77::database

// The one reset of the metadata library's process-wide state (process_state.h).
#include "metadata/process_state.h"

#include "metadata/model/metadata_type_compare.h"
#include "metadata/source/module_inventory.h"

namespace pelmora77 {

void reset_metadata_process_state() {
  set_open_model_provider(nullptr);
  source::set_ir_header_check(nullptr);
}

}  // namespace pelmora77

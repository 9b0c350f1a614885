// The target-row visitor of the journal page read.
#include "data/dbf/reads/target_row_capture.h"

#include <new>

namespace pelmora77::data {

void capture_target_row(TargetRowCapture& capture, uint32_t row,
                        const std::shared_ptr<const void>& row_handle) noexcept {
  if (row != capture.target_row) return;
  if (++capture.visits != 1) return;
  if (capture.statistics) capture.statistics->close();
  capture.statistics.reset();
  try {
    auto statistics = std::make_unique<database::CdxReadStats>();
    if (statistics->started()) capture.statistics = std::move(statistics);
  } catch (const std::bad_alloc&) {
    return;
  }
  capture.row_handle = row_handle;
}

}  // namespace pelmora77::data

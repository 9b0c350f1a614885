// The row visitor of the journal page read that waits for one target row: it counts the
// target's visits and, on the first, starts a fresh CDX read-statistics scope for the reads that
// follow and keeps the row's handle alive for the caller.
#pragma once

#include <cstdint>
#include <memory>

#include "storage/cdx/cdx_reader_cache.h"

namespace pelmora77::data {

struct TargetRowCapture {
  uint32_t target_row = 0;
  uint32_t visits = 0;
  std::unique_ptr<database::CdxReadStats> statistics;  // null when none is open
  std::shared_ptr<const void> row_handle;
};

// Visits of other rows change nothing. On the first visit of the target any open statistics
// scope of the capture is closed and a new one opened (and dropped again when another scope
// already runs on the thread); the handle is kept. An allocation failure ends the capture
// quietly.
void capture_target_row(TargetRowCapture& capture, uint32_t row,
                        const std::shared_ptr<const void>& row_handle) noexcept;

}  // namespace pelmora77::data

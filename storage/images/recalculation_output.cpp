// Finishing the recalculation's output table (see the header).
#include "storage/images/recalculation_output.h"

#include <cstdint>
#include <stdexcept>

#include "storage/images/accounting_rebuild_workspace.h"

namespace pelmora77::data {

void close_recalculation_output(RecalculationTemplateWriter& output) {
  platform::OsFile& file = output.output;
  const uint8_t end_mark = 0x1A;
  uint8_t count[4];
  for (int i = 0; i < 4; ++i) count[i] = static_cast<uint8_t>((output.counter >> (8 * i)) & 0xFF);
  uint64_t size = 0;
  uint32_t done_mark = 0;
  uint32_t done_count = 0;
  const bool written = file.is_open() && file.size(&size) && file.seek(size) &&
                       file.write(&end_mark, 1, &done_mark) && done_mark == 1 && file.seek(4) &&
                       file.write(count, sizeof count, &done_count) && done_count == sizeof count;
  file.close();
  if (!written) throw std::runtime_error("accounting-recalculation-output-close-failed");
}

}  // namespace pelmora77::data

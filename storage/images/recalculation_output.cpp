// Finishing the recalculation's output table (see the header).
#include "storage/images/recalculation_output.h"

#include <stdexcept>

#include "storage/images/accounting_rebuild_workspace.h"

namespace pelmora77::data {

void close_recalculation_output(RecalculationTemplateWriter& output) {
  std::ofstream& stream = output.output;
  stream.seekp(0, std::ios::end);
  stream.put(static_cast<char>(0x1A));
  stream.seekp(4);
  char count[4];
  for (int i = 0; i < 4; ++i) count[i] = static_cast<char>((output.counter >> (8 * i)) & 0xFF);
  stream.write(count, sizeof count);
  stream.close();
  if (stream.fail() || stream.bad()) {
    throw std::runtime_error("accounting-recalculation-output-close-failed");
  }
}

}  // namespace pelmora77::data

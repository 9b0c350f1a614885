// The end of a totals table written by the accounting totals recalculation: the end-of-file
// byte after the last record and the record count in the header, then the file closed.
#pragma once

namespace pelmora77::data {

struct RecalculationTemplateWriter;

// Writes 0x1A at the end, the writer's counter as the 32-bit little-endian record count at
// offset 4, and closes the file. Throws "accounting-recalculation-output-close-failed" when
// the file is not open or either write fails.
void close_recalculation_output(RecalculationTemplateWriter& output);

}  // namespace pelmora77::data

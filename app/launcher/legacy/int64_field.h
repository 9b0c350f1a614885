// Signed 64-bit numbers as counted fields (the decimal text of the number in one field), as the
// saved snapshots and settings of the shell keep them.
//
// Promise: a field is accepted only in the exact form the writer produces (no leading zeros,
// no '+', no spaces); anything else - a non-number or a number out of range included - puts the
// scanner in its error state instead of throwing, because the text comes from saved files.
#pragma once

#include <cstdint>
#include <string>

#include "core/text/counted_field.h"

namespace pelmora77 {

void write_int64_field(std::u16string& writer, int64_t value);

// False, with the scanner in its error state, when the field is missing or not exactly the
// decimal text of a 64-bit number; value is then left alone.
bool read_int64_field(TextScanner& scanner, int64_t& value);

}  // namespace pelmora77

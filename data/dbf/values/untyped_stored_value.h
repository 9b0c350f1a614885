// The value of an untyped constant or attribute as 1SCONST keeps it: the stored text of the
// universal form (reference_field_encoding.h) read back, "N" + digits a number, "S" + text a
// string, "D" + YYYYMMDD a date, "B"/"O" + base-36 kind + identity a catalog or document
// reference, "U" the undefined value. A blank text is the empty value. Booleans are stored as
// the numbers 1 and 0 and come back as those numbers.
//
// Promises: never throws for bad input; a text that is none of these forms gives nothing, which
// the readers report as "unavailable".
#pragma once

#include <optional>
#include <string_view>

#include "core/value/applied/v7_value.h"

namespace pelmora77::data {

// `stored` is the raw Windows-1251 bytes (the VALUE parts joined in part order).
std::optional<value::V7Value> decode_untyped_stored_value(std::string_view stored);

}  // namespace pelmora77::data

// The texts in which the saved operation header keeps its field values: one letter for the
// value's kind, ":" and the payload ("N:12.50", "S:text", "D:2024-05-15 00:00:00", "B:1", "U:",
// "E:", and for a reference "R:" followed by its kind number, object kind, metadata, storage
// identity and empty flag, each behind its length and "|"). Values of other kinds are refused,
// so that a header never carries what it cannot give back.
#pragma once

#include "data/dbf/session/saved_operation_header.h"

namespace pelmora77::data {

SavedValueText saved_operation_value_text();

}  // namespace pelmora77::data

// The readers a prepared member binding of compiled posting code carries for a value-table
// column: the column's value (at the current row or at a numbered row) and the column's total.
// They call the value table directly instead of going through the member dispatcher.
//
// Promises: never throw; every failure is an error result with its code (the value table's own
// codes pass through); a successful read carries no stamp.
#pragma once

#include <memory>
#include <vector>

#include "core/value/runtime/runtime_responses.h"
#include "runtime/collections/value_table_runtime.h"

namespace pelmora77::module {

// What a member binding holds of its column: the shared column description (absent when the
// member did not bind to a column).
struct PostingColumnBinding {
  std::shared_ptr<const ValueTableRuntime::BoundColumnRead> column;
};

// The column's value: no argument the current row, one argument the row it numbers (from 1).
PostingBoundEntryResult read_posting_bound_column(ValueTableRuntime* storage,
                                                  const PostingColumnBinding& binding,
                                                  const std::vector<RuntimeValue>& arguments);
// The column's total; takes no argument.
PostingBoundEntryResult total_posting_bound_column(ValueTableRuntime* storage,
                                                   const PostingColumnBinding& binding,
                                                   const std::vector<RuntimeValue>& arguments);

}  // namespace pelmora77::module

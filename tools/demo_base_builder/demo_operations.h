// The accounting operations of the demo base (the `operation` lines of its description), written
// into a built base through the provider's own document writer as standalone operations of the
// "Операция" document: each gets its header, journal row, operation row, entries, totals and
// selections as the writer keeps them, so the demo base holds movements consistent with a
// recalculation of its totals.
#pragma once

#include <string>
#include <vector>

#include "data/dbf/writes/mutation_records.h"
#include "tools/demo_base_builder/demo_description.h"

namespace pelmora77::demo {

// The standalone operation request that writes a new operation of the description (its
// postings' accounts and subconto values resolved against the description's chart and
// catalogs). Throws std::runtime_error for an account code the chart lacks.
data::DocumentMutationRequest demo_operation_request(const DemoDescription& description,
                                                     const DemoOperation& operation,
                                                     size_t operation_number);

// The account reference value of the chart account with that code (its 1SACCS row identity).
value::V7Value demo_account(const DemoDescription& description, const std::u16string& code);

// Opens a data session over the built base at `folder` with the description's model and writes
// every operation in order. Throws std::runtime_error naming the operation and the writer's
// code and message when a write is refused.
void write_demo_operations(const DemoDescription& description, const std::u16string& folder);

}  // namespace pelmora77::demo

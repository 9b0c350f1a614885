// A posting writer's totals work grouped for one pass: each entry is one amount of one posting
// side spread over the totals periods of that side, its periods named by prepared totals
// entries; the entries of one group (one posting side, say) are applied together. The rows of
// the periods are resolved through the prepared entries only when an amount reaches them, so
// that entries of one key add to one row and new rows take deleted rows first.
#pragma once

#include <cstdint>
#include <vector>

#include "core/value/numbers/decimal.h"
#include "data/dbf/writes/totals/prepared_totals_batch.h"
#include "storage/images/accounting_totals_rows.h"

namespace pelmora77::data {

// One amount spread over its periods (see accounting_totals_period_shape).
struct GroupedTotalsEntry {
  std::vector<uint32_t> periods;  // indexes of prepared totals entries, first period first
  uint32_t first_period = 0;      // the posting's own period among them
  uint32_t value_kind = 0;        // 0 sum, 1 currency sum, 2 quantity
  bool debit = true;
  value::Decimal amount;
};

struct GroupedTotalsBatch {
  own_document_storage::Image* totals = nullptr;  // 1SBKTTL
  // The offset in `entries` where each group starts, ascending; a group ends where the next
  // starts, the last one at the end of `entries`.
  std::vector<uint32_t> group_starts;
  std::vector<GroupedTotalsEntry> entries;
  // The caller's totals writer and flags (deferred, recording). In deferred mode the changes are
  // recorded with the prepared entry index as their row.
  AccountingTotalsState* state = nullptr;
  PreparedTotalsEntries* prepared = nullptr;
};

// Applies the entries of the group through accounting_totals_period_shape, a period's row
// resolved by resolve_prepared_totals_row. A disabled prepared batch keeps no totals: nothing is
// applied. Throws "totals group is outside the batch" for a group or offsets that do not lie in
// the batch, "grouped totals batch is incomplete" without its image, state or prepared entries,
// and the failures of the period applier, the caller's totals writer and the row resolution.
void apply_totals_group(GroupedTotalsBatch& batch, uint32_t group);

}  // namespace pelmora77::data

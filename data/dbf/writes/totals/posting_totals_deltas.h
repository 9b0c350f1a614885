// The totals changes of posting rows (1SENTRY) before a write applies them: the inverse changes
// of a document's existing postings, about to be rewritten, and the changes of postings whose
// active marker a write switches. Each change expands its debit and credit side into the write's
// totals batch (totals_index_batch.h); nothing is written here.
//
// Failures are exceptions with fixed messages; the output is left partly filled then.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/value/numbers/decimal.h"
#include "data/dbf/writes/totals/account_layouts.h"
#include "data/dbf/writes/totals/totals_index_batch.h"
#include "storage/images/dbf_storage_image.h"

namespace pelmora77::data {

struct AccountingTotalsDelta {
  std::string debit_flags;   // DTFLAGS as stored
  std::string credit_flags;  // KTFLAGS as stored
  value::Decimal sum;
  value::Decimal amount;  // the quantity
  PostingSideTotals debit;
  PostingSideTotals credit;
  const PreparedEntryCalendar* calendar = nullptr;  // owned by the write's calendar cache
};

struct ToggledTotalsDelta {
  uint32_t row = 0;
  AccountingTotalsDelta delta;
};

// The trimmed cell as a decimal; throws "invalid accounting total numeric field: <name>" for a
// blank or unreadable one.
value::Decimal parse_total_numeric_field(std::string_view text, std::string_view name);

// The debit (ACCDTID, DTSC0..2) or credit (ACCKTID, KTSC0..2) side of a posting row, with the
// account's currency, quantity and single-currency flags and subconto kinds and turnover-only
// flags from the chart. A blank or zero account is kept as it is. Throws "old accounting entry
// account is missing" for an account the chart lacks and "missing DBF field: <name>".
PreparedPostingSide prepare_posting_side_from_row(const own_document_storage::Image& entries,
                                                  std::span<const uint8_t> row,
                                                  const AccountLayouts& accounts, bool debit);

// Per row, from its current bytes: SUM and AMOUNT negated, both sides expanded. A row out of the
// totals horizon, or with a zero sum and no requests on either side, gives no change.
std::vector<AccountingTotalsDelta> collect_old_posting_totals(own_document_storage::Image& entries,
                                                              own_document_storage::Image& system,
                                                              own_document_storage::Image& chart,
                                                              const std::vector<uint32_t>& rows,
                                                              AccountingTotalsIndexBatch& batch,
                                                              EntryCalendarCache& calendars);

// Per row, from its original bytes: with `activate` the rows whose ACTIVE is "*", without it the
// others (their amounts negated when in the horizon). Every taken row gives a change. Throws
// "DBF record snapshot shape is invalid" for a row of another width.
std::vector<ToggledTotalsDelta> collect_toggled_posting_totals(
    own_document_storage::Image& entries, own_document_storage::Image& system,
    const std::vector<uint32_t>& rows, bool activate, const AccountLayouts& accounts,
    AccountingTotalsIndexBatch& batch, EntryCalendarCache& calendars);

}  // namespace pelmora77::data

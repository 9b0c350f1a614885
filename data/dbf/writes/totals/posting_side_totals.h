// The period shape of the accounting totals: how one posting side moves the rows of 1SBKTTL. The
// posting's own quarter row takes the amount as a turnover of the posting's month (OBDTn or OBKTn),
// every later quarter row up to the totals horizon moves its opening balance SD (up for a debit,
// down for a credit). The posting writer applies each side straight to the totals image with
// apply_posting_side_totals.
//
// Failures are exceptions with fixed messages; a failure part way leaves the rows changed so far.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/numbers/decimal.h"
#include "data/dbf/writes/totals/totals_index_batch.h"
#include "storage/images/accounting_totals_rows.h"
#include "storage/images/dbf_storage_image.h"

namespace pelmora77::data {

// Adds the amount to a numeric column of the row. Throws "accounting total overflow: <column>"
// when the sum does not fit the column and "invalid accounting total numeric field: <column>"
// for a cell that holds no number.
void add_to_totals_column(own_document_storage::Image& totals, uint32_t row,
                          std::string_view column, const value::Decimal& amount);

// The row of each request from `start` on is found or made; the first takes the amount in the
// turnover column of the month (0..2) for the side, every later one in SD, negated for a credit.
// Throws "accounting totals period shape unsupported" for no requests, a start past them or a
// month of 3 or more.
void apply_totals_period_shape(own_document_storage::Image& totals,
                               const std::vector<AccountingTotalsRow>& requests, uint32_t start,
                               uint32_t month, bool debit, const value::Decimal& amount);

// One posting side dated "YYYYMMDD": with a sum, kinds "1", "7" (a flagged subconto) and "4";
// with a quantity on a quantity account, kinds "3" and "9". Nothing for a blank or zero account.
// No currency kinds: the currency of every row is the blank id. Throws the horizon's messages
// ("accounting posting date is outside maintained totals horizon" among them).
void apply_posting_side_totals(own_document_storage::Image& totals,
                               own_document_storage::Image& system, const PreparedPostingSide& side,
                               const std::string& date, bool debit, const value::Decimal& sum,
                               const value::Decimal& amount);

}  // namespace pelmora77::data

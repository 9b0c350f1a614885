// Brings a totals row's subconto values into the order of its account: a row written with its
// subconto values in another order than the account's (an account whose subconto kinds changed
// since) gets the account's kinds and flags, and each value moves to the position of its kind.
#pragma once

#include <string>
#include <unordered_map>

#include "storage/images/accounting_totals_rows.h"

namespace pelmora77::data {

// Accounts by their identity text as stored in the totals table.
using TotalsAccountMap = std::unordered_map<std::string, OwnedAccountSide>;

// A row whose account is blank or "0" comes back unchanged. Otherwise the row takes the
// account's subconto kinds and flags; a position whose kind is neither blank nor "0" takes the
// original value of the same kind (the same position first, then positions 1 to 3), every other
// position 13 spaces. Throws std::out_of_range "invalid unordered_map<K, T> key" for an account
// the map does not hold.
AccountingTotalsRow remap_totals_subconto(const AccountingTotalsRow& row,
                                          const TotalsAccountMap& accounts);

}  // namespace pelmora77::data

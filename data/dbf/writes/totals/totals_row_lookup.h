// Rows of the account totals table 1SBKTTL found for a totals record, reused or created. A
// record's row is looked up through a process-wide hint, then through the table's index tag on
// its key, and a row is created only when no live row holds the key, so that a posting adds to
// the one row of its key instead of starting a second one. Created rows take the first deleted
// row of the table before the table grows.
//
// Every text is Windows-1251 as stored; a record's texts must have the widths of their fields.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "storage/images/accounting_totals_rows.h"
#include "storage/images/dbf_storage_image.h"
#include "storage/images/rows/storage_row_helpers.h"

namespace pelmora77::data {

// The key expression of the totals table's main tag.
inline constexpr std::string_view totals_key_expression =
    "DTOS(DATE)+KIND+ACCID+SC0+SC1+SC2+CURRID";

// Five spaces, "0" and three spaces.
inline std::string empty_currency_id() { return std::string(empty_currency_text); }

// The record's key as that tag stores it: date, kind, account, the three subconto values and
// the currency.
std::string totals_record_key(const AccountingTotalsRow& record);

// Where the fields that a totals row is written through lie in the records of one image.
struct TotalsRowSlots {
  ColumnSlot date;
  ColumnSlot account;
  ColumnSlot currency;
  ColumnSlot kind;
  ColumnSlot flags;
  std::array<ColumnSlot, 3> subconto_kinds;   // VSC0..VSC2
  std::array<ColumnSlot, 3> subconto_values;  // SC0..SC2
  std::array<ColumnSlot, 3> subconto_flags;   // OSC0..OSC2
  std::array<ColumnSlot, 7> amounts;          // in the order of totals_period_columns
};

// Throws "missing DBF field: <name>" for the first absent field and
// "accounting numeric field is not DBF numeric: <name>" for an amount field of another type.
TotalsRowSlots totals_row_slots(const own_document_storage::Image& totals);

// Whether the row is live and holds the record's key.
bool row_has_totals_key(const own_document_storage::Image& totals, std::span<const uint8_t> row,
                        const AccountingTotalsRow& record);
bool row_has_totals_key(const TotalsRowSlots& slots, std::span<const uint8_t> row,
                        const AccountingTotalsRow& record);

// A row found for the record must describe its subconto the same way: FLAGS, VSCn and OSCn equal
// the record's. Throws "accounting totals row metadata mismatch: <field>;table=<file>;row=<row>"
// otherwise, because adding the record's amounts there would mix two analytics.
void check_totals_metadata(own_document_storage::Image& totals, uint32_t row,
                           const AccountingTotalsRow& record);
void check_totals_metadata(const TotalsRowSlots& slots, own_document_storage::Image& totals,
                           uint32_t row, const AccountingTotalsRow& record);

// Remembers the row as the hint for the record's key in the image's file, for every later write
// of the process. A hint is only a guess: it is checked against the row before use.
void remember_totals_row(const own_document_storage::Image& totals,
                         const AccountingTotalsRow& record, uint32_t row);
// The remembered row of the key, if any.
std::optional<uint32_t> totals_row_hint(const own_document_storage::Image& totals,
                                        const std::string& key);

// Writes the record's key and subconto texts into the row and zero into every amount. Throws
// "invalid encoded length for <field>;table=<file>;actual=<length>;expected=<width>" for a text
// that is not exactly its field's width.
void write_new_totals_row(own_document_storage::Image& totals, const TotalsRowSlots& slots,
                          uint32_t row, const AccountingTotalsRow& record);

// The live row of the record's key (hint, index tag, else every row); otherwise the first
// deleted row reused, else a row appended, filled by write_new_totals_row.
uint32_t find_or_create_account_totals_row(own_document_storage::Image& totals,
                                           const AccountingTotalsRow& record);

}  // namespace pelmora77::data

// The steps of the full recalculation of accounting totals that work on rows and files: the
// closing balances carried into the next period, the index entries of a rebuilt totals file,
// and the rows of index record numbers. The recalculation runs them only while it holds the base
// exclusively.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/value/numbers/decimal.h"
#include "storage/cdx/cdx_writer.h"
#include "storage/images/dbf_storage_image.h"

namespace pelmora77::data {

// Throws "accounting-recalculation-requires-exclusive-access" unless the base is held exclusively.
void require_exclusive_recalculation(bool base_held_exclusively);

struct TotalsRowToCarry {
  uint32_t row = 0;
  std::string kind;
};

struct ClosingBalance {
  uint32_t row = 0;
  value::Decimal balance;
};

// For each row whose kind sorts before "7": SD plus OBDTn minus OBKTn for n = 1..3. Rows with a
// zero balance are left out. Throws "invalid accounting total numeric field: <field>" and
// "accounting-recalculation-closing-overflow".
std::vector<ClosingBalance> closing_balances(own_document_storage::Image& totals,
                                             const std::vector<TotalsRowToCarry>& rows);

// The entries of the tag for a totals file written anew, record by record. Throws
// "accounting-recalculation-unsupported-index-filter", "accounting-recalculation-index-key-width-
// mismatch", "accounting-recalculation-index-input-read-failed" and the key compiler's failures.
database::CdxTagEntries rebuilt_index_entries(const std::filesystem::path& table,
                                              const database::CdxTagMetadata& tag);

// Index record numbers as rows (number - 1), appended. Throws
// "accounting-recalculation-entry-index-row-invalid" for a number outside 1..row_count.
void append_entry_index_rows(const std::vector<uint32_t>& record_numbers, uint32_t row_count,
                             std::vector<uint32_t>& rows);

}  // namespace pelmora77::data

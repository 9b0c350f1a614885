// How the postings of one write reach the accounting totals table 1SBKTTL: the entry calendar (the
// quarters a posting date moves, up to the totals horizon of 1SSYSTEM), the expansion of one
// posting side into totals row requests of the kinds "1", "7", "4", "3" and "9", kept once per
// key in the write's batch, and the one pass that finds every requested row in 1SBKTTL through
// its "DTOS(DATE)+KIND+ACCID+SC0+SC1+SC2+CURRID" tag (every row when no tag answers) together with
// the deleted rows new totals may take. Nothing here writes: the posting writer applies the
// amounts to the rows found.
//
// Every text is Windows-1251 as stored. Failures are exceptions with fixed messages; the
// calendar swallows only "accounting posting date is outside maintained totals horizon".
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/text/fnv_hash.h"
#include "core/value/numbers/decimal.h"
#include "metadata/model/application_model.h"
#include "storage/images/accounting_totals_rows.h"
#include "storage/images/dbf_storage_image.h"

namespace pelmora77::data {

struct Fnv32TextHash {
  size_t operator()(std::string_view text) const { return fnv1a32_bytes(text); }
};

// The quarter starts "YYYYMMDD" from the quarter of `date` up to ACCDATE of the first row of
// 1SSYSTEM. Throws "1SSYSTEM is empty", "accounting entry date is not D8", "accounting entry month
// is invalid" and, when even the first quarter lies past ACCDATE, "accounting posting date is
// outside maintained totals horizon".
std::vector<std::string> totals_horizon_periods(own_document_storage::Image& system,
                                                std::string_view date);

struct PreparedEntryCalendar {
  std::vector<std::string> periods;
  std::string first_period;       // periods[0], empty out of the horizon
  uint32_t month_in_quarter = 0;  // 0, 1 or 2
  bool in_horizon = false;
};

using EntryCalendarCache =
    std::unordered_map<std::string, std::shared_ptr<PreparedEntryCalendar>, Fnv32TextHash>;

// The calendar of a posting date (the DATE cell as stored), computed once per date and write; a
// date past the horizon gives a calendar that is not in the horizon.
const PreparedEntryCalendar* prepared_entry_calendar(own_document_storage::Image& system,
                                                     const std::string& date,
                                                     EntryCalendarCache& cache);

// One side of a posting, prepared for totals.
struct PreparedPostingSide {
  std::string account;  // the account's 1SACCS ID as the posting row stores it
  bool currency = false;
  bool quantity = false;
  bool single_currency = false;
  std::array<std::string, 3> subconto_kinds;
  std::array<std::string, 3> subconto_values;
  std::array<std::string, 3> subconto_flags;  // "0" or "1" each
};

struct AccountingTotalRowRequest {
  AccountingTotalsRow row;
  std::optional<uint32_t> found_row;  // the physical 1SBKTTL row holding the key
};

// The requests of one write, each key once, in first-request order.
struct AccountingTotalsIndexBatch {
  bool resolved = false;
  std::vector<AccountingTotalRowRequest> rows;
  std::unordered_map<std::string, uint32_t, Fnv32TextHash> dedupe;
  std::vector<uint32_t> free_rows;  // deleted 1SBKTTL rows a new totals row may take
};

// The totals row of a posting side for one quarter and kind: the blank currency, the side's
// flags digit; kinds "1" and "3" blank every flagged subconto value, "7" and "9" keep the side's
// subconto as it is, "4" carries no subconto ("   0", thirteen spaces, "0" in every slot).
AccountingTotalsRow make_total_row_request(const PreparedPostingSide& side,
                                           const std::string& period, char kind);

// The index of the request with the row's key, appending it when the key is new.
uint32_t add_totals_row_request(AccountingTotalsIndexBatch& batch, AccountingTotalsRow row);

struct PostingSideTotals {
  PreparedPostingSide side;
  std::vector<uint32_t> row_indices;
  // [r0, r1) kind "1", [r1, r2) "7", [r2, r3) "4", [r3, r4) "3", [r4, r5) "9" of row_indices.
  std::array<uint32_t, 6> ranges{};
};

// The requests a side moves: with a sum, kind "1" per period (a slot flagged "1" blanked), one "7"
// for the first period when a slot is flagged, kind "4" per period (no subconto); with a
// quantity on a quantity account, kind "3" per period and one "9" when flagged. Nothing out of the
// horizon or for a blank or zero account. Throws std::length_error "prepared accounting request
// range exceeds buffer size".
PostingSideTotals expand_posting_side_totals(PreparedPostingSide side,
                                             const PreparedEntryCalendar& calendar,
                                             const value::Decimal& sum,
                                             const value::Decimal& amount,
                                             AccountingTotalsIndexBatch& batch);

// Resolves the batch once: the found row of every request (the first candidate of the index that
// holds the key, else the lowest row of a full scan) with its subconto description checked, and
// the free rows (through the index only as many as requests are missing; by the scan up to the
// request count). A resolved batch is left alone.
void accounting_totals_index_batch(own_document_storage::Image& totals,
                                   AccountingTotalsIndexBatch& batch);

// Some subconto flag of the side is "1".
bool has_flagged_subconto(const PreparedPostingSide& side);

// "0".."7": currency 1 + quantity 2 + single currency 4; "0" for a blank or zero account.
std::string account_flags_digit(const PreparedPostingSide& side);

// The lower-case standard field names of a posting by id 0..9 ("сумма" ... "номерстрокидокумента").
const std::u16string& posting_field_name(uint32_t id);

// "SP" + id of the posting attribute named exactly so; none when it is not declared or has no id.
// Throws "accounting posting field id is invalid" for an id that is not all digits.
std::optional<std::string> decode_accounting_posting_field(
    const application::AccountingDefinition& accounting, const char16_t* name, size_t length);

// The hash of the posting writer's keys of three numbers.
uint32_t hash_three_numbers(uint32_t a, uint32_t b, uint32_t c);

// Each character below 128 as one byte; false at the first other one, leaving those before it.
bool narrow_ascii(const char16_t* text, size_t length, std::string& out);
// One character per byte, 0 to 255.
std::u16string widen_bytes(const char* bytes, size_t length);

}  // namespace pelmora77::data

// The accounting totals recalculation: rebuilds 1SBKTTL (totals by account, subconto, currency
// and kind) and 1SBKTTLC (turnovers by debit and credit account) from the active entries of
// 1SENTRY, quarter by quarter from the quarter of the earliest active entry up to the maintained
// quarter (or a later target quarter, to which ACCDATE of 1SSYSTEM then moves). Each quarter
// starts from the closing balances of the quarter before it; amounts are exact decimals until
// they reach a numeric column. Documents and entries are never changed; the new totals replace
// the old ones in one file transaction (the old rows are marked deleted and their places taken
// by the new rows, the indexes kept in step by the commit).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace pelmora77::data {

struct AccountingRecalculationResult {
  bool ok = false;
  bool committed = false;  // set together with ok
  std::u16string code;
  std::u16string message;
  std::string period;  // "YYYYMMDD": the quarter up to which totals are maintained
  uint32_t entries_processed = 0;
  uint32_t entries_after_period = 0;
  uint32_t totals_rows = 0;
  uint32_t correspondence_rows = 0;
  std::string previous_period;
};

// "accounting-recalculation-invalid-date" unless the text is an 8-character real day.
std::string validate_recalculation_date(const std::string& text);

// Never throws: failures are code "accounting-recalculation-failed" with the error's text as
// message, and nothing is committed. The check answers whether the calling session holds the
// base exclusively; it is asked at the start, before the commit and inside the transaction.
AccountingRecalculationResult& recalculate_accounting_totals(
    AccountingRecalculationResult& result, const std::u16string& base_directory,
    const std::function<bool(const std::u16string&)>& exclusive_access_check,
    const std::string& target);

}  // namespace pelmora77::data

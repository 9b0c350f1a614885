// Account lookup: turns an account code (with or without its chart), a typed account reference or
// the stored ID bytes of a posting row into the account, through the indexes of the resident chart
// (resident_chart.h). The answer always is one AccountLookupResult: the account as a language
// value with its stored fields, or a code.
//
// Promises: never throws; a table that cannot be read is "account-provider-error" with the
// reader's message. Failures come in two shapes: the empty account value (codes without a
// message) or an undefined value (codes with a message). Callable from any thread.
#pragma once

#include <optional>
#include <string>

#include "core/value/applied/v7_value.h"
#include "data/accounts/account_records.h"

namespace pelmora77::account {

AccountLookupResult lookup_account(const std::u16string& base_directory,
                                   const AccountLookupRequest& request);

// `code` is normalized first ("account-code-empty" when nothing is left); with `has_chart` the
// chart (PLANID as stored, such as "A") is trimmed ("account-plan-empty" when blank).
AccountLookupResult find_account_by_code(const std::u16string& base_directory,
                                         const std::u16string& code, const std::u16string& chart,
                                         bool has_chart);

// The chart given by its decimal identifier ("10" is chart "A"); "account-plan-id-invalid" unless
// all digits within 64 bits, "account-plan-mismatch" when the found chart is written otherwise
// ("010").
AccountLookupResult find_account_by_chart_id(const std::u16string& base_directory,
                                             const std::u16string& code,
                                             const std::u16string& chart_id);

// A typed account reference (kind 13): its storage identity in the fixed 13-character form, as
// "chart id", "chart 0 id" or as the one word chart+id.
AccountLookupResult decode_account_reference(const std::u16string& base_directory,
                                             const value::V7Value& account);

// The account whose 1SACCS ID holds exactly these bytes; "account-storage-id-empty" for "".
AccountLookupResult find_account_by_stored_id(const std::u16string& base_directory,
                                              const std::string& stored_id);

// The data provider's name for the same lookup.
inline AccountLookupResult require_storage_id(const std::u16string& base_directory,
                                              const std::string& stored_id) {
  return find_account_by_stored_id(base_directory, stored_id);
}

// The successful answer for a decoded row under a metadata identifier; absent when no account
// reference can be made of it.
std::optional<AccountLookupResult> make_found_account(const AccountRow& row,
                                                      const std::u16string& metadata_id);

// The empty account value (kind 13, the chart's empty reference).
value::V7Value empty_account_value();

}  // namespace pelmora77::account

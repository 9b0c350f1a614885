// The access question of accounting reads: may this session see the accounts a read touches?
// evaluate_posting_access checks each account of a request through the account check, and a
// request without accounts as the "postings" resource; the session's published policy
// (metadata/rights/session_access.h) answers every question.
//
// Promises: never throws; every outcome is a Verdict (0 allowed, 1 denied, 2 unresolved), and
// with `record` set a refusal is noted in the thread's open denial scopes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/value/applied/v7_value.h"
#include "metadata/rights/session_access.h"

namespace pelmora77::security {

// The accounts one accounting read names, in the order they are checked.
struct PostingAccessRequest {
  std::vector<value::V7Value> accounts;
  value::V7Value main_account;  // a reference (possibly empty) or an account code as its text
  std::optional<value::V7Value> second_account;
  std::vector<value::V7Value> more_accounts;
};

// One account: resolved by its reference or its code ({2, "account_policy_identity_unavailable"}
// when it cannot be), then asked of the session policy as the resource of kind "account" with the
// account's metadata identifier as name, its storage identity ("A 5") and its code.
Verdict check_account_access(const std::u16string& base_folder, const PostingAccessRequest& request,
                             bool authenticated, bool record, const value::V7Value& account);

// Without a logged-in user and without a published policy every read is allowed at once.
// Otherwise the first non-zero verdict of: each of `accounts`; the main account, or the
// "postings" resource when it names none; the second account; each of `more_accounts`.
Verdict evaluate_posting_access(const std::u16string& base_folder,
                                const PostingAccessRequest& request, bool authenticated,
                                bool record);

// True when a policy is published for the base, so that reads check account by account.
bool session_has_account_policy(const std::u16string& base_folder);

// Notes a verdict in the thread's open denial scopes (a denial replaces what was there, any other
// refusal only fills scopes without one) and returns it unchanged.
inline Verdict note_access_verdict(Verdict verdict, bool record) {
  return record_access_verdict(verdict.code, verdict.reason, record);
}

}  // namespace pelmora77::security

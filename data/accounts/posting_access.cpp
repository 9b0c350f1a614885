// Posting access: the accounts of a read asked one by one of the session policy (see the header).
#include "data/accounts/posting_access.h"

#include "data/accounts/account_lookup.h"
#include "data/accounts/account_texts.h"

namespace pelmora77::security {
namespace {

bool names_an_account(const value::V7Value& account) {
  if (account.has_reference && !account.reference.empty && !account.reference.storage.empty()) {
    return true;
  }
  return !account::trim_whitespace(account.text).empty();
}

}  // namespace

Verdict check_account_access(const std::u16string& base_folder, const PostingAccessRequest&,
                             bool authenticated, bool record, const value::V7Value& account) {
  const bool by_reference = account.has_reference && !account.reference.storage.empty();
  const account::AccountLookupResult found =
      by_reference ? account::decode_account_reference(base_folder, account)
                   : account::find_account_by_code(base_folder, account.text, u"", false);
  if (!found.ok) return record_access_verdict(2, "account_policy_identity_unavailable", record);
  Resource resource;
  resource.kind = u"account";
  resource.name = found.value.reference.metadata;
  resource.identity = found.value.reference.storage;
  resource.code = found.value.reference.logical;
  return evaluate_session_access(base_folder, resource, authenticated, record);
}

Verdict evaluate_posting_access(const std::u16string& base_folder,
                                const PostingAccessRequest& request, bool authenticated,
                                bool record) {
  if (!authenticated && !has_session_policy(base_folder)) return {0, "allowed"};
  auto check = [&](const value::V7Value& account) {
    return check_account_access(base_folder, request, authenticated, record, account);
  };
  for (const value::V7Value& account : request.accounts) {
    const Verdict verdict = check(account);
    if (verdict.code != 0) return verdict;
  }
  Verdict verdict;
  if (names_an_account(request.main_account)) {
    verdict = check(request.main_account);
  } else {
    Resource postings;
    postings.kind = u"postings";
    verdict = evaluate_session_access(base_folder, postings, authenticated, record);
  }
  if (verdict.code != 0) return verdict;
  if (request.second_account) {
    verdict = check(*request.second_account);
    if (verdict.code != 0) return verdict;
  }
  for (const value::V7Value& account : request.more_accounts) {
    verdict = check(account);
    if (verdict.code != 0) return verdict;
  }
  return {0, "allowed"};
}

bool session_has_account_policy(const std::u16string& base_folder) {
  return has_session_policy(base_folder);
}

}  // namespace pelmora77::security

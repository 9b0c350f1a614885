// The account decoding of presentations: the stored account identity is looked up in the base's
// resident chart of accounts, first as a typed reference, then by the stored ID bytes.
#include "data/dbf/presentation/account_presentation_seam.h"

#include "data/accounts/account_lookup.h"

namespace pelmora77::data {

std::optional<value::V7Value> decode_account_for_presentation(const std::u16string& base_folder,
                                                              const value::V7Value& account,
                                                              const std::string& identity_bytes) {
  account::AccountLookupResult found = account::decode_account_reference(base_folder, account);
  if (!found.ok && !identity_bytes.empty())
    found = account::require_storage_id(base_folder, identity_bytes);
  if (!found.ok) return std::nullopt;
  return found.value;
}

}  // namespace pelmora77::data

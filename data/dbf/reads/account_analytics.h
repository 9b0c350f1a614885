// Account analytics (provider operation 29): which subconto kinds an account carries and whether
// it keeps currency and quantity, answered from a typed projection of 1SACCS.DBF that the
// provider reads once and keeps for its life (a row added later is not seen until the provider
// is made anew).
#pragma once

#include <string>
#include <unordered_map>

#include "data/dbf/provider/provider_records.h"
#include "storage/dbf/dbf_field.h"

namespace pelmora77::data {

struct AccountAnalyticsProjection {
  bool built = false;
  std::unordered_map<std::u16string, AccountAnalytics> by_identity;  // PLANID "\n" ID
  std::unordered_map<std::u16string, AccountAnalytics> by_code;      // SCHKOD without blanks
};

// The account by plan and id (when the id is not empty), else by its code key; absent when
// neither finds it.
const AccountAnalytics* find_account_analytics(const AccountAnalyticsProjection& projection,
                                               const std::u16string& plan_id,
                                               const std::u16string& account_id,
                                               const std::u16string& code_key);

// The cell as a flag of 1SACCS: trimmed and upper-cased it is "1", "TRUE" or "ДА".
bool field_value_is_true(const database::FieldValue& value);

}  // namespace pelmora77::data

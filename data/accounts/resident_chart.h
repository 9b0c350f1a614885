// The resident chart of accounts: one decoded, indexed image of a base's 1SACCS.DBF per process,
// built on first use and shared by every thread. Account lookups (account_lookup.h) never read
// the table themselves; they probe the image's indexes.
//
// Promises:
//  - An image is immutable once published; holders keep a consistent view after invalidation.
//  - Spellings of one base directory (relative, absolute, with ".." steps) share one image.
//  - The image is read once per base and process and is not refreshed by changes of the file:
//    a writer of the chart calls invalidate_cached_account_table.
//  - Bad rows never fail a build (undecodable text becomes "", a bad LEVEL only marks the
//    hierarchy invalid); a missing required field throws "1SACCS schema is incomplete" and
//    caches nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/accounts/account_records.h"
#include "storage/dbf/dbf_table.h"

namespace pelmora77::account {

using RowIndex = std::unordered_map<std::u16string, std::vector<int32_t>>;

struct CachedAccountTable {
  database::Table table;                                   // 1SACCS with the fields the chart needs
  std::vector<std::optional<AccountRow>> rows;             // per table row; absent when deleted
  std::vector<std::optional<AccountLookupResult>> images;  // ready answers of rows with an MDID
  RowIndex by_code;
  RowIndex by_code_plan;  // code, U+001F, plan
  RowIndex by_unpadded_code;
  RowIndex by_unpadded_code_plan;
  RowIndex by_digit_code;
  RowIndex by_digit_code_plan;
  RowIndex by_plan_id;  // plan, U+001F, account id
  std::unordered_map<std::string, std::vector<int32_t>> by_stored_id;
  // Positions in `table.fields`.
  uint32_t id_field = 0;
  uint32_t plan_field = 0;
  uint32_t code_field = 0;
  uint32_t name_field = 0;
  uint32_t metadata_field = 0;
  uint32_t currency_field = 0;
  uint32_t quantity_field = 0;
  uint32_t folder_field = 0;
  uint32_t active_field = 0;
  uint32_t level_field = 0;
  bool has_level = false;
  std::shared_ptr<const ResidentAccountPlan> plan;
};

// The image of the base, built on a miss. Throws "1SACCS schema is incomplete", the table
// reader's errors and those of making the directory absolute.
std::shared_ptr<const CachedAccountTable> load_cached_account_table(
    const std::u16string& base_directory);

std::shared_ptr<const ResidentAccountPlan> resident_account_plan(
    const std::u16string& base_directory);

// Drops the base's image; the next load reads the table again with a new plan generation.
void invalidate_cached_account_table(const std::u16string& base_directory);

// False only when PELMORA77_RESIDENT_ACCOUNT_PLAN is exactly "0" (read once per process): the
// lookups then decode rows anew and ignore the ready answers.
bool resident_plan_enabled();

// Row `index` of the loaded table decoded as the image does; without subconto kinds when
// `with_subconto` is false. Absent for a deleted row.
std::optional<AccountRow> decode_account_row(const CachedAccountTable& image, size_t index,
                                             bool with_subconto);

}  // namespace pelmora77::account

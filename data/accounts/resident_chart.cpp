// Builds, caches and drops the resident chart image of a base (see the header). The table read
// and the decoding run outside the cache mutex; two threads building the same base race, the
// first to publish wins and the other's image is dropped.
#include "data/accounts/resident_chart.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>

#include "core/text/path_key.h"
#include "core/value/runtime/context_reference.h"
#include "data/accounts/account_lookup.h"
#include "data/accounts/account_texts.h"
#include "platform/environment.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::account {
namespace {

struct AccountTableCache {
  std::mutex mutex;
  std::map<std::u16string, std::shared_ptr<const CachedAccountTable>> images;
};

AccountTableCache& account_table_cache() {
  static AccountTableCache cache;
  return cache;
}

std::atomic<uint64_t> next_generation{1};

const std::vector<std::string> kFields = {"ID",   "PLANID", "SCHKOD",   "SCHIM",  "MDID",
                                          "SCHV", "SCHKOL", "ISFOLDER", "ACTIVE", "LEVEL",
                                          "SC0",  "SC1",    "SC2"};

// The absolute, lexically normalised directory: spellings of one base meet, while letter case
// and a trailing separator still tell keys apart.
std::u16string cache_key(const std::u16string& base_directory) {
  return absolute_lexical_path(base_directory);
}

uint32_t require_field(const database::Table& table, const char* name) {
  const std::optional<uint32_t> index = database::find_field_index(table, name);
  if (!index) throw std::runtime_error("1SACCS schema is incomplete");
  return *index;
}

std::u16string cell_text(const database::Row& row, uint32_t field) {
  return field_wide_text(row.values[field]);
}

// LEVEL stripped of space, tab, CR and LF and read whole as a decimal int; absent below 1.
std::optional<int32_t> parse_level(std::u16string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  auto strip = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  while (begin < end && strip(text[begin])) ++begin;
  while (end > begin && strip(text[end - 1])) --end;
  if (begin == end) return std::nullopt;
  bool negative = false;
  if (text[begin] == u'-') {
    negative = true;
    ++begin;
  }
  if (begin == end) return std::nullopt;
  int64_t level = 0;
  for (size_t i = begin; i < end; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
    level = level * 10 + (text[i] - u'0');
    if (level > INT32_MAX) return std::nullopt;
  }
  if (negative) level = -level;
  if (level < 1) return std::nullopt;
  return static_cast<int32_t>(level);
}

void add(RowIndex& index, std::u16string key, int32_t row) { index[std::move(key)].push_back(row); }

void index_row(CachedAccountTable& image, const AccountRow& row, int32_t number) {
  add(image.by_code, row.code, number);
  add(image.by_code_plan, join_key(row.code, row.plan_id), number);
  const std::u16string unpadded = unpadded_account_code(row.code);
  add(image.by_unpadded_code, unpadded, number);
  add(image.by_unpadded_code_plan, join_key(unpadded, row.plan_id), number);
  if (const std::optional<std::u16string> digits = digit_account_code(row.code)) {
    add(image.by_digit_code, *digits, number);
    add(image.by_digit_code_plan, join_key(*digits, row.plan_id), number);
  }
  add(image.by_plan_id, join_key(row.plan_id, row.id), number);
  image.by_stored_id[row.storage.id_bytes].push_back(number);
}

// The second pass: each account's path through the latest account one level up in its chart.
void link_hierarchy(CachedAccountTable& image, ResidentAccountPlan& plan,
                    const std::vector<int32_t>& account_of_row) {
  std::map<std::u16string, std::vector<int32_t>> chains;
  for (size_t row = 0; row < account_of_row.size(); ++row) {
    const int32_t index = account_of_row[row];
    if (index < 0) continue;
    ResidentAccount& account = plan.accounts[static_cast<size_t>(index)];
    std::vector<int32_t>& chain = chains[account.plan_id];
    std::optional<int32_t> level;
    if (image.has_level) level = parse_level(cell_text(image.table.rows[row], image.level_field));
    if (level && static_cast<size_t>(*level - 1) > chain.size()) level.reset();
    if (!level) {
      account.hierarchy_invalid = true;
      account.path.clear();
      chain.clear();
      continue;
    }
    chain.resize(static_cast<size_t>(*level - 1));
    account.path.push_back(index);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) account.path.push_back(*it);
    chain.push_back(index);
  }
}

std::shared_ptr<const CachedAccountTable> build_image(const std::u16string& base_directory) {
  auto image = std::make_shared<CachedAccountTable>();
  image->table = database::read_table_projected(
      database::to_fs_path(base_directory) / std::filesystem::path("1SACCS.DBF"), kFields);
  const database::Table& table = image->table;
  image->id_field = require_field(table, "ID");
  image->plan_field = require_field(table, "PLANID");
  image->code_field = require_field(table, "SCHKOD");
  image->name_field = require_field(table, "SCHIM");
  image->metadata_field = require_field(table, "MDID");
  image->currency_field = require_field(table, "SCHV");
  image->quantity_field = require_field(table, "SCHKOL");
  image->folder_field = require_field(table, "ISFOLDER");
  image->active_field = require_field(table, "ACTIVE");
  for (const char* name : {"SC0", "SC1", "SC2"}) require_field(table, name);
  if (const std::optional<uint32_t> level = database::find_field_index(table, "LEVEL")) {
    image->level_field = *level;
    image->has_level = true;
  }
  image->rows.resize(table.rows.size());
  image->images.resize(table.rows.size());
  auto plan = std::make_shared<ResidentAccountPlan>();
  plan->generation = next_generation.fetch_add(1);
  std::vector<int32_t> account_of_row(table.rows.size(), -1);
  for (size_t number = 0; number < table.rows.size(); ++number) {
    std::optional<AccountRow> row = decode_account_row(*image, number, true);
    if (!row) continue;
    index_row(*image, *row, static_cast<int32_t>(number));
    ResidentAccount account;
    account.index = static_cast<int32_t>(plan->accounts.size());
    account.plan_id = row->plan_id;
    account.id = row->id;
    account.metadata_id = row->metadata_id;
    account_of_row[number] = account.index;
    plan->accounts.push_back(std::move(account));
    if (!row->id.empty() && !row->plan_id.empty() && !row->metadata_id.empty()) {
      image->images[number] = make_found_account(*row, row->metadata_id);
    }
    image->rows[number] = std::move(row);
  }
  link_hierarchy(*image, *plan, account_of_row);
  image->plan = std::move(plan);
  return image;
}

}  // namespace

std::optional<AccountRow> decode_account_row(const CachedAccountTable& image, size_t index,
                                             bool with_subconto) {
  const database::Row& stored = image.table.rows[index];
  if (stored.deleted) return std::nullopt;
  AccountRow row;
  row.id = trim_whitespace(cell_text(stored, image.id_field));
  row.plan_id = trim_whitespace(cell_text(stored, image.plan_field));
  row.code = normalize_account_code(cell_text(stored, image.code_field));
  row.name = trim_whitespace(cell_text(stored, image.name_field));
  row.metadata_id = canonical_base36_id(cell_text(stored, image.metadata_field)).value_or(u"");
  row.storage.id_bytes = stored.values[image.id_field].raw;
  row.storage.plan_bytes = stored.values[image.plan_field].raw;
  row.storage.active_bytes = stored.values[image.active_field].raw;
  if (image.has_level) row.storage.level_bytes = stored.values[image.level_field].raw;
  row.storage.currency = parse_logical_flag(stored.values[image.currency_field]);
  row.storage.quantity = parse_logical_flag(stored.values[image.quantity_field]);
  row.storage.folder = parse_logical_flag(stored.values[image.folder_field]);
  if (with_subconto) {
    for (const char* name : {"SC0", "SC1", "SC2"}) {
      const std::optional<uint32_t> field = database::find_field_index(image.table, name);
      if (!field) continue;
      if (std::optional<std::u16string> kind = canonical_base36_id(cell_text(stored, *field))) {
        row.storage.subconto_kinds.push_back(std::move(*kind));
      }
    }
  }
  return row;
}

std::shared_ptr<const CachedAccountTable> load_cached_account_table(
    const std::u16string& base_directory) {
  const std::u16string key = cache_key(base_directory);
  AccountTableCache& cache = account_table_cache();
  {
    std::lock_guard lock(cache.mutex);
    const auto found = cache.images.find(key);
    if (found != cache.images.end()) return found->second;
  }
  std::shared_ptr<const CachedAccountTable> image = build_image(base_directory);
  std::lock_guard lock(cache.mutex);
  const auto [slot, inserted] = cache.images.emplace(key, image);
  return inserted ? image : slot->second;
}

std::shared_ptr<const ResidentAccountPlan> resident_account_plan(
    const std::u16string& base_directory) {
  return load_cached_account_table(base_directory)->plan;
}

void invalidate_cached_account_table(const std::u16string& base_directory) {
  const std::u16string key = cache_key(base_directory);
  AccountTableCache& cache = account_table_cache();
  std::lock_guard lock(cache.mutex);
  cache.images.erase(key);
}

bool resident_plan_enabled() {
  static const bool enabled =
      platform::get_environment_variable(u"PELMORA77_RESIDENT_ACCOUNT_PLAN") !=
      std::optional<std::u16string>(u"0");
  return enabled;
}

}  // namespace pelmora77::account

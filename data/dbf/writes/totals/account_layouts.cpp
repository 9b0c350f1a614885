// Reading account layouts from the chart of accounts and the process-wide cache of them.
#include "data/dbf/writes/totals/account_layouts.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "core/text/path_key.h"
#include "storage/dbf/dbf_text.h"
#include "storage/images/cdx_key_layout.h"
#include "storage/images/provider_record_predicates.h"

namespace pelmora77::data {
namespace {

using own_document_storage::Image;

std::string field_text(Image& image, uint32_t row, std::string_view name) {
  const std::vector<uint8_t> bytes = image.field_bytes(row, name, false);
  return {bytes.begin(), bytes.end()};
}

std::string turnover_flag(const std::string& bytes) {
  const std::string trimmed = database::trim_ascii_spaces(bytes);
  if (trimmed.empty() || trimmed == "0") return "0";
  if (trimmed == "1") return "1";
  throw std::runtime_error("invalid account subconto object flag");
}

struct AccountLayoutCache {
  std::mutex mutex;
  std::unordered_map<std::u16string, std::shared_ptr<const AccountLayouts>> charts;
};

AccountLayoutCache& cache() {
  static auto* shared = new AccountLayoutCache();
  return *shared;
}

}  // namespace

void read_account_layout(AccountLayout& layout, Image& accounts, uint32_t row) {
  layout.id = field_text(accounts, row, "ID");
  layout.keeps_currency = !is_blank_or_zero_number(field_text(accounts, row, "SCHV"));
  layout.keeps_quantity = !is_blank_or_zero_number(field_text(accounts, row, "SCHKOL"));
  layout.single = find_dbf_field(accounts.schema, "SCHSINGLE") >= 0 &&
                  !is_blank_or_zero_number(field_text(accounts, row, "SCHSINGLE"));
  for (size_t i = 0; i < 3; ++i) {
    const std::string digit(1, static_cast<char>('0' + i));
    layout.subconto_kinds[i] = field_text(accounts, row, "SC" + digit);
    layout.turnover_only[i] = turnover_flag(field_text(accounts, row, "OSC" + digit));
  }
}

std::shared_ptr<const AccountLayouts> account_layouts(Image& chart) {
  std::u16string key = normalized_absolute_path(std::filesystem::path(chart.path));
  for (const std::string& part :
       {std::to_string(chart.file_size), std::to_string(chart.revision)}) {
    key.push_back(u'|');
    key.append(part.begin(), part.end());
  }
  {
    std::lock_guard<std::mutex> lock(cache().mutex);
    if (const auto found = cache().charts.find(key); found != cache().charts.end()) {
      return found->second;
    }
  }
  // Built outside the lock; when another thread stored a map first, that one is used.
  auto built = std::make_shared<AccountLayouts>();
  for (uint32_t row = 0; row < chart.row_count; ++row) {
    if (chart.row_bytes(row)[0] == '*') continue;
    AccountLayout layout;
    read_account_layout(layout, chart, row);
    if (database::trim_ascii_spaces(layout.id).empty()) continue;
    built->emplace(layout.id, std::move(layout));
  }
  std::lock_guard<std::mutex> lock(cache().mutex);
  const auto [stored, inserted] =
      cache().charts.emplace(std::move(key), std::shared_ptr<const AccountLayouts>(built));
  return stored->second;
}

bool account_has_flag_text(const AccountLayout& layout) {
  return std::any_of(layout.turnover_only.begin(), layout.turnover_only.end(),
                     [](const std::string& flag) { return flag == "1"; });
}

}  // namespace pelmora77::data

// Totals key remapping for the totals recalculation.
#include "storage/images/rows/totals_subconto_remap.h"

#include <stdexcept>
#include <string_view>

namespace pelmora77::data {
namespace {

constexpr std::string_view blank_subconto_value = "             ";  // 13 spaces

std::string_view trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool is_blank_or_zero(std::string_view text) {
  const std::string_view core = trimmed(text);
  return core.empty() || core == "0";
}

}  // namespace

AccountingTotalsRow remap_totals_subconto(const AccountingTotalsRow& row,
                                          const TotalsAccountMap& accounts) {
  if (is_blank_or_zero(row.account)) return row;
  const auto found = accounts.find(row.account);
  if (found == accounts.end()) throw std::out_of_range("invalid unordered_map<K, T> key");
  const OwnedAccountSide& account = found->second;
  AccountingTotalsRow result = row;
  for (size_t position = 0; position < 3; ++position) {
    result.subconto_kinds[position] = account.subconto_kinds[position];
    result.subconto_flags[position] = account.texts[3 + position];
    result.subconto_values[position] = std::string(blank_subconto_value);
  }
  for (size_t position = 0; position < 3; ++position) {
    const std::string& kind = result.subconto_kinds[position];
    if (is_blank_or_zero(kind)) continue;
    if (row.subconto_kinds[position] == kind) {
      result.subconto_values[position] = row.subconto_values[position];
      continue;
    }
    for (size_t source = 0; source < 3; ++source) {
      if (row.subconto_kinds[source] != kind) continue;
      result.subconto_values[position] = row.subconto_values[source];
      break;
    }
  }
  return result;
}

}  // namespace pelmora77::data

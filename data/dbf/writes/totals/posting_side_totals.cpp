// The period shape of the totals and the posting writer's producer over it (see the header).
#include "data/dbf/writes/totals/posting_side_totals.h"

#include <stdexcept>

#include "data/dbf/writes/totals/totals_row_lookup.h"
#include "storage/dbf/dbf_field_encoding.h"
#include "storage/dbf/dbf_field_text.h"

namespace pelmora77::data {
namespace {

std::vector<AccountingTotalsRow> requests_of(const PreparedPostingSide& side,
                                             const std::vector<std::string>& periods, char kind) {
  std::vector<AccountingTotalsRow> requests;
  requests.reserve(periods.size());
  for (const std::string& period : periods) {
    requests.push_back(make_total_row_request(side, period, kind));
  }
  return requests;
}

}  // namespace

void add_to_totals_column(own_document_storage::Image& totals, uint32_t row,
                          std::string_view column, const value::Decimal& amount) {
  const std::vector<uint8_t> cell = totals.field_bytes(row, column, false);
  size_t begin = 0;
  size_t end = cell.size();
  while (begin < end && cell[begin] == ' ') ++begin;
  while (end > begin && cell[end - 1] == ' ') --end;
  value::Decimal stored;
  if (begin < end && !value::parse_decimal(reinterpret_cast<const char*>(cell.data()) + begin,
                                           end - begin, stored)) {
    throw std::runtime_error("invalid accounting total numeric field: " + std::string(column));
  }
  value::Decimal sum;
  const std::string overflow = "accounting total overflow: " + std::string(column);
  if (!value::decimal_add(stored, amount, sum)) throw std::runtime_error(overflow);
  const database::Field& field = totals.schema.fields[totals.field_index(column)];
  std::string text;
  try {
    text = database::require_numeric_field(field, sum);
  } catch (const std::exception&) {
    throw std::runtime_error(overflow);
  }
  totals.write_field(row, column, text);
}

void apply_totals_period_shape(own_document_storage::Image& totals,
                               const std::vector<AccountingTotalsRow>& requests, uint32_t start,
                               uint32_t month, bool debit, const value::Decimal& amount) {
  if (requests.empty() || start >= requests.size() || month >= 3) {
    throw std::runtime_error("accounting totals period shape unsupported");
  }
  std::vector<uint32_t> rows;
  rows.reserve(requests.size() - start);
  for (size_t i = start; i < requests.size(); ++i) {
    rows.push_back(find_or_create_account_totals_row(totals, requests[i]));
  }
  const size_t turnover = 2 * month + (debit ? 1 : 2);
  add_to_totals_column(totals, rows.front(), totals_period_columns[turnover], amount);
  if (rows.size() == 1) return;
  value::Decimal balance = amount;
  if (!debit && !value::decimal_is_zero(amount)) balance.negative = !amount.negative;
  for (size_t i = 1; i < rows.size(); ++i) {
    add_to_totals_column(totals, rows[i], totals_period_columns[0], balance);
  }
}

void apply_posting_side_totals(own_document_storage::Image& totals,
                               own_document_storage::Image& system, const PreparedPostingSide& side,
                               const std::string& date, bool debit, const value::Decimal& sum,
                               const value::Decimal& amount) {
  if (is_blank_or_zero(side.account.data(), side.account.size())) return;
  const bool sum_on = !value::decimal_is_zero(sum);
  const bool quantity_on = side.quantity && !value::decimal_is_zero(amount);
  if (!sum_on && !quantity_on) return;
  const std::vector<std::string> periods = totals_horizon_periods(system, date);
  const uint32_t month = static_cast<uint32_t>((10 * date[4] + date[5] - 529) % 3);
  const bool flagged = has_flagged_subconto(side);
  const std::vector<std::string> first = {periods.front()};
  if (sum_on) {
    apply_totals_period_shape(totals, requests_of(side, periods, '1'), 0, month, debit, sum);
    if (flagged) {
      apply_totals_period_shape(totals, requests_of(side, first, '7'), 0, month, debit, sum);
    }
    apply_totals_period_shape(totals, requests_of(side, periods, '4'), 0, month, debit, sum);
  }
  if (quantity_on) {
    apply_totals_period_shape(totals, requests_of(side, periods, '3'), 0, month, debit, amount);
    if (flagged) {
      apply_totals_period_shape(totals, requests_of(side, first, '9'), 0, month, debit, amount);
    }
  }
}

}  // namespace pelmora77::data

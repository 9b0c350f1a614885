// Totals changes of posting rows (see the header).
#include "data/dbf/writes/totals/posting_totals_deltas.h"

#include <algorithm>
#include <stdexcept>

#include "storage/dbf/dbf_field_text.h"
#include "storage/images/rows/storage_row_helpers.h"

namespace pelmora77::data {
namespace {

// Column positions of the posting table, looked up once per call.
struct EntryCells {
  explicit EntryCells(const own_document_storage::Image& entries)
      : date(require(entries, "DATE")),
        sum(require(entries, "SUM")),
        amount(require(entries, "AMOUNT")),
        debit_flags(require(entries, "DTFLAGS")),
        credit_flags(require(entries, "KTFLAGS")),
        active(require(entries, "ACTIVE")) {}

  static ColumnSlot require(const own_document_storage::Image& entries, std::string_view name) {
    const ColumnSlot slot = find_column_slot(entries, name);
    if (!slot.present) throw std::runtime_error("missing DBF field: " + std::string(name));
    return slot;
  }

  ColumnSlot date, sum, amount, debit_flags, credit_flags, active;
};

std::string cell(std::span<const uint8_t> row, const ColumnSlot& slot) {
  return std::string(reinterpret_cast<const char*>(row.data()) + slot.offset, slot.width);
}

void negate(value::Decimal& number) {
  if (!value::decimal_is_zero(number)) number.negative = !number.negative;
}

bool all_zero_digits(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == '0' || c == ' ' || c == '.' || c == '-'; });
}

AccountingTotalsDelta read_delta(own_document_storage::Image& system,
                                 const std::vector<uint8_t>& row, const EntryCells& cells,
                                 EntryCalendarCache& calendars) {
  AccountingTotalsDelta delta;
  delta.sum = parse_total_numeric_field(cell(row, cells.sum), "SUM");
  delta.amount = parse_total_numeric_field(cell(row, cells.amount), "AMOUNT");
  delta.debit_flags = cell(row, cells.debit_flags);
  delta.credit_flags = cell(row, cells.credit_flags);
  delta.calendar = prepared_entry_calendar(system, cell(row, cells.date), calendars);
  return delta;
}

void expand_sides(AccountingTotalsDelta& delta, const own_document_storage::Image& entries,
                  const std::vector<uint8_t>& row, const AccountLayouts& accounts,
                  AccountingTotalsIndexBatch& batch) {
  delta.debit =
      expand_posting_side_totals(prepare_posting_side_from_row(entries, row, accounts, true),
                                 *delta.calendar, delta.sum, delta.amount, batch);
  delta.credit =
      expand_posting_side_totals(prepare_posting_side_from_row(entries, row, accounts, false),
                                 *delta.calendar, delta.sum, delta.amount, batch);
}

}  // namespace

value::Decimal parse_total_numeric_field(std::string_view text, std::string_view name) {
  const size_t begin = text.find_first_not_of(" \t\r\n");
  const size_t end = text.find_last_not_of(" \t\r\n");
  value::Decimal number;
  if (begin == std::string_view::npos ||
      !value::parse_decimal(text.data() + begin, end - begin + 1, number)) {
    throw std::runtime_error("invalid accounting total numeric field: " + std::string(name));
  }
  return number;
}

PreparedPostingSide prepare_posting_side_from_row(const own_document_storage::Image& entries,
                                                  std::span<const uint8_t> row,
                                                  const AccountLayouts& accounts, bool debit) {
  const std::string prefix = debit ? "DT" : "KT";
  PreparedPostingSide side;
  side.account = cell(row, EntryCells::require(entries, debit ? "ACCDTID" : "ACCKTID"));
  for (size_t i = 0; i < 3; ++i) {
    side.subconto_values[i] =
        cell(row, EntryCells::require(entries, prefix + "SC" + std::to_string(i)));
  }
  if (is_blank_or_zero(side.account.data(), side.account.size())) return side;
  const auto found = accounts.find(side.account);
  if (found == accounts.end()) throw std::runtime_error("old accounting entry account is missing");
  const AccountLayout& account = found->second;
  side.currency = account.keeps_currency;
  side.quantity = account.keeps_quantity;
  side.single_currency = account.single;
  side.subconto_kinds = account.subconto_kinds;
  side.subconto_flags = account.turnover_only;
  return side;
}

std::vector<AccountingTotalsDelta> collect_old_posting_totals(own_document_storage::Image& entries,
                                                              own_document_storage::Image& system,
                                                              own_document_storage::Image& chart,
                                                              const std::vector<uint32_t>& rows,
                                                              AccountingTotalsIndexBatch& batch,
                                                              EntryCalendarCache& calendars) {
  std::vector<AccountingTotalsDelta> deltas;
  deltas.reserve(rows.size());
  calendars.reserve(std::min<size_t>(rows.size(), 16));
  const EntryCells cells(entries);
  std::shared_ptr<const AccountLayouts> accounts;
  for (const uint32_t number : rows) {
    const std::span<const uint8_t> current = entries.row_bytes(number);
    const std::vector<uint8_t> row(current.begin(), current.end());
    AccountingTotalsDelta delta = read_delta(system, row, cells, calendars);
    negate(delta.sum);
    negate(delta.amount);
    if (accounts == nullptr) accounts = account_layouts(chart);
    expand_sides(delta, entries, row, *accounts, batch);
    if (!delta.calendar->in_horizon) continue;
    if (all_zero_digits(cell(row, cells.sum)) && delta.debit.row_indices.empty() &&
        delta.credit.row_indices.empty()) {
      continue;
    }
    deltas.push_back(std::move(delta));
  }
  return deltas;
}

std::vector<ToggledTotalsDelta> collect_toggled_posting_totals(
    own_document_storage::Image& entries, own_document_storage::Image& system,
    const std::vector<uint32_t>& rows, bool activate, const AccountLayouts& accounts,
    AccountingTotalsIndexBatch& batch, EntryCalendarCache& calendars) {
  std::vector<ToggledTotalsDelta> deltas;
  deltas.reserve(rows.size());
  calendars.reserve(std::min<size_t>(rows.size(), 16));
  const EntryCells cells(entries);
  for (const uint32_t number : rows) {
    const std::span<const uint8_t> original = entries.committed_row_bytes(number);
    if (original.size() != entries.record_width()) {
      throw std::runtime_error("DBF record snapshot shape is invalid");
    }
    const std::vector<uint8_t> row(original.begin(), original.end());
    const bool inactive = cell(row, cells.active) == "*";
    if (inactive != activate) continue;
    ToggledTotalsDelta toggled;
    toggled.row = number;
    toggled.delta = read_delta(system, row, cells, calendars);
    if (!activate && toggled.delta.calendar->in_horizon) {
      negate(toggled.delta.sum);
      negate(toggled.delta.amount);
    }
    expand_sides(toggled.delta, entries, row, accounts, batch);
    deltas.push_back(std::move(toggled));
  }
  return deltas;
}

}  // namespace pelmora77::data

// Totals rows built from posting sides, interned by their text key, and the spreading of one
// amount over the periods of the totals table.
#include "storage/images/accounting_totals_rows.h"

#include <stdexcept>

#include "storage/images/provider_record_predicates.h"

namespace pelmora77::data {
namespace {

const std::string kNoSubcontoKind = "   0";
const std::string kNoSubcontoValue(13, ' ');

std::string flags_of(const PostingSideView& side) { return std::string(side.flags); }

std::string flags_of(const OwnedAccountSide& side) {
  if (is_blank_or_zero_number(side.account)) return "0";
  const int digit = (side.account_flags[0] ? 1 : 0) + (side.account_flags[1] ? 2 : 0) +
                    (side.account_flags[2] ? 4 : 0);
  return std::string(1, static_cast<char>('0' + digit));
}

std::string_view kind_of(const PostingSideView& side, size_t i) { return side.subconto_kinds[i]; }
std::string_view kind_of(const OwnedAccountSide& side, size_t i) { return side.subconto_kinds[i]; }
std::string_view value_of(const PostingSideView& side, size_t i) { return side.subconto_values[i]; }
std::string_view value_of(const OwnedAccountSide& side, size_t i) { return side.texts[i]; }
std::string_view flag_of(const PostingSideView& side, size_t i) { return side.subconto_flags[i]; }
std::string_view flag_of(const OwnedAccountSide& side, size_t i) { return side.texts[3 + i]; }

template <typename Side>
AccountingTotalsRow base_row(const AccountingTotalsRow& template_row, const Side& side, char kind) {
  AccountingTotalsRow row;
  row.date = template_row.date;
  row.account = std::string(side.account);
  row.currency = std::string(empty_currency_text);
  row.kind = std::string(1, kind);
  row.flags = flags_of(side);
  return row;
}

template <typename Side>
AccountingTotalsRow blank_row(const AccountingTotalsRow& template_row, const Side& side) {
  AccountingTotalsRow row = base_row(template_row, side, '4');
  row.subconto_kinds.fill(kNoSubcontoKind);
  row.subconto_values.fill(kNoSubcontoValue);
  row.subconto_flags.fill("0");
  return row;
}

template <typename Side>
AccountingTotalsRow row_from_posting(const AccountingTotalsRow& template_row, const Side& side,
                                     char kind, bool masked) {
  AccountingTotalsRow row = base_row(template_row, side, kind);
  for (size_t i = 0; i < 3; ++i) {
    row.subconto_kinds[i] = std::string(kind_of(side, i));
    row.subconto_flags[i] = std::string(flag_of(side, i));
    row.subconto_values[i] =
        masked && flag_of(side, i) == "1" ? kNoSubcontoValue : std::string(value_of(side, i));
  }
  return row;
}

void check_shape(size_t periods, uint32_t first_period, uint32_t value_kind) {
  if (periods == 0 || first_period >= periods || value_kind >= 3) {
    throw std::runtime_error("accounting totals period shape unsupported");
  }
}

AccountingTotalsOperations& operations_of(AccountingTotalsState& state) {
  if (state.operations == nullptr) {
    throw std::logic_error("accounting totals state has no totals writer");
  }
  return *state.operations;
}

// Applies the amount to one period row; `negated` is made on the first later period.
void apply_period(own_document_storage::Image& totals, uint32_t row, bool first,
                  uint32_t value_kind, bool debit, const value::Decimal& amount,
                  std::optional<value::Decimal>& negated, AccountingTotalsState& state) {
  AccountingTotalsOperations& operations = operations_of(state);
  if (state.deferred) {
    if (state.recording) {
      operations.record_totals_change(state, row, first, value_kind, debit, amount);
    }
    return;
  }
  const uint32_t record = operations.totals_row_record(totals, row, state);
  if (first) {
    const uint32_t column = 2 * value_kind + 1 + (debit ? 0 : 1);
    operations.add_totals_column(totals, record, column, totals_period_columns[column], amount,
                                 state);
    return;
  }
  if (debit) {
    operations.add_totals_column(totals, record, 0, totals_period_columns[0], amount, state);
    return;
  }
  if (!negated) {
    negated = amount;
    if (!value::decimal_is_zero(amount)) negated->negative = !amount.negative;
  }
  operations.add_totals_column(totals, record, 0, totals_period_columns[0], *negated, state);
}

TotalsColumn column_of(const own_document_storage::Image& totals, const std::string& name) {
  const uint32_t index = totals.field_index(name);
  const database::Field& field = totals.schema.fields[index];
  TotalsColumn column;
  column.index = static_cast<int32_t>(index);
  column.offset = static_cast<int32_t>(totals.field_offsets[index]);
  column.width = field.length;
  column.numeric = field.type == 'N' || field.type == 'F';
  return column;
}

// The current bytes of a posting row: its overlay when the row changed, else the file's.
std::vector<uint8_t> posting_row(const own_document_storage::Image& postings, uint32_t row) {
  if (const auto changed = postings.overlay.find(row); changed != postings.overlay.end()) {
    return changed->second;
  }
  std::vector<uint8_t> bytes(postings.schema.record_length);
  postings.read_storage_bytes(
      postings.schema.header_length + uint64_t{row} * postings.schema.record_length, bytes.data(),
      bytes.size());
  return bytes;
}

bool posting_counts(const own_document_storage::Image& postings, uint32_t active_field,
                    uint32_t row) {
  const std::vector<uint8_t> bytes = posting_row(postings, row);
  if (bytes.empty() || bytes[0] == '*') return false;
  const uint32_t offset = postings.field_offsets[active_field];
  const uint32_t width = postings.schema.fields[active_field].length;
  return width == 1 && offset < bytes.size() && bytes[offset] == ' ';
}

}  // namespace

std::string totals_row_text_key(const AccountingTotalsRow& row) {
  std::string key = row.date + row.account + row.currency + row.kind + row.flags;
  for (size_t i = 0; i < 3; ++i) {
    key += row.subconto_kinds[i];
    key += row.subconto_values[i];
    key += row.subconto_flags[i];
  }
  return key;
}

AccountingTotalsRow blank_totals_row(const AccountingTotalsRow& template_row,
                                     const PostingSideView& side) {
  return blank_row(template_row, side);
}

AccountingTotalsRow blank_totals_row(const AccountingTotalsRow& template_row,
                                     const OwnedAccountSide& side) {
  return blank_row(template_row, side);
}

AccountingTotalsRow totals_row_from_posting(const AccountingTotalsRow& template_row,
                                            const PostingSideView& side, char kind) {
  return row_from_posting(template_row, side, kind, false);
}

AccountingTotalsRow totals_row_from_posting(const AccountingTotalsRow& template_row,
                                            const OwnedAccountSide& side, char kind) {
  return row_from_posting(template_row, side, kind, false);
}

AccountingTotalsRow masked_totals_row(const AccountingTotalsRow& template_row,
                                      const PostingSideView& side, char kind) {
  return row_from_posting(template_row, side, kind, true);
}

AccountingTotalsRow masked_totals_row(const AccountingTotalsRow& template_row,
                                      const OwnedAccountSide& side, char kind) {
  return row_from_posting(template_row, side, kind, true);
}

uint32_t intern_totals_row(AccountingTotalsState& state, AccountingTotalsRow row) {
  std::string key = totals_row_text_key(row);
  if (const auto found = state.row_index.find(key); found != state.row_index.end()) {
    return found->second;
  }
  const auto index = static_cast<uint32_t>(state.rows.size());
  state.rows.push_back(std::move(row));
  state.written.push_back(false);
  state.row_index.emplace(std::move(key), index);
  return index;
}

void accounting_totals_period_shape(own_document_storage::Image& totals,
                                    const std::vector<uint32_t>& period_rows, uint32_t first_period,
                                    uint32_t value_kind, bool debit, const value::Decimal& amount,
                                    AccountingTotalsState& state) {
  check_shape(period_rows.size(), first_period, value_kind);
  std::optional<value::Decimal> negated;
  for (size_t i = first_period; i < period_rows.size(); ++i) {
    apply_period(totals, period_rows[i], i == first_period, value_kind, debit, amount, negated,
                 state);
  }
}

void accounting_totals_period_shape(own_document_storage::Image& totals,
                                    const std::vector<AccountingTotalsRow>& period_rows,
                                    uint32_t first_period, uint32_t value_kind, bool debit,
                                    const value::Decimal& amount, AccountingTotalsState& state) {
  check_shape(period_rows.size(), first_period, value_kind);
  std::optional<value::Decimal> negated;
  for (size_t i = first_period; i < period_rows.size(); ++i) {
    const uint32_t row = intern_totals_row(state, period_rows[i]);
    apply_period(totals, row, i == first_period, value_kind, debit, amount, negated, state);
  }
}

void read_totals_table_layout(const own_document_storage::Image& totals,
                              std::optional<TotalsTableLayout>& slot) {
  slot.reset();
  TotalsTableLayout layout;
  layout.date = column_of(totals, "DATE");
  layout.account = column_of(totals, "ACCID");
  layout.currency = column_of(totals, "CURRID");
  layout.kind = column_of(totals, "KIND");
  for (size_t i = 0; i < 3; ++i) {
    layout.subconto_values[i] = column_of(totals, "SC" + std::to_string(i));
  }
  for (size_t i = 0; i < 3; ++i) {
    layout.subconto_kinds[i] = column_of(totals, "VSC" + std::to_string(i));
  }
  for (size_t i = 0; i < 3; ++i) {
    layout.subconto_flags[i] = column_of(totals, "OSC" + std::to_string(i));
  }
  slot = std::move(layout);
}

void select_active_posting_rows(std::vector<uint32_t>& rows,
                                const own_document_storage::Image& postings) {
  const uint32_t active = postings.field_index("ACTIVE");
  std::erase_if(rows, [&](uint32_t row) { return !posting_counts(postings, active, row); });
}

std::vector<uint32_t>::const_iterator find_inactive_posting_row(
    const std::vector<uint32_t>& rows, const own_document_storage::Image& postings) {
  const uint32_t active = postings.field_index("ACTIVE");
  return std::find_if(rows.begin(), rows.end(),
                      [&](uint32_t row) { return !posting_counts(postings, active, row); });
}

}  // namespace pelmora77::data

// One entry's amounts in and out of the accounting totals (see the header).
#include "data/dbf/writes/totals/entry_totals.h"

#include <string>
#include <vector>

#include "core/value/numbers/decimal.h"
#include "data/dbf/writes/totals/posting_side_totals.h"
#include "data/dbf/writes/totals/posting_totals_deltas.h"
#include "storage/dbf/dbf_field_text.h"
#include "storage/images/dbf_storage_image.h"

namespace pelmora77::data {

namespace {

std::string entry_cell(own_document_storage::Image& entries, const std::vector<uint8_t>& row,
                       const char* name) {
  const uint32_t field = entries.field_index(name);
  const uint32_t offset = entries.field_offsets[field];
  const uint32_t width = entries.schema.fields[field].length;
  return std::string(reinterpret_cast<const char*>(row.data()) + offset, width);
}

void flip_sign(value::Decimal& number) {
  if (!value::decimal_is_zero(number)) number.negative = !number.negative;
}

}  // namespace

EntryTotalsContext::EntryTotalsContext(own_document_storage::Image& entry_image,
                                       own_document_storage::Image& totals_image,
                                       own_document_storage::Image& correspondence_image,
                                       own_document_storage::Image& system_image,
                                       own_document_storage::Image& chart_image)
    : entries(entry_image),
      totals(totals_image),
      correspondence(correspondence_image),
      system(system_image),
      accounts(account_layouts(chart_image)) {}

void apply_entry_row_totals(EntryTotalsContext& context, uint32_t row, bool remove) {
  const std::span<const uint8_t> view = context.entries.row_bytes(row);
  const std::vector<uint8_t> bytes(view.begin(), view.end());
  const std::string date = entry_cell(context.entries, bytes, "DATE");
  const PreparedEntryCalendar* calendar =
      prepared_entry_calendar(context.system, date, context.calendars);
  if (!calendar->in_horizon) return;
  value::Decimal sum = parse_total_numeric_field(entry_cell(context.entries, bytes, "SUM"), "SUM");
  value::Decimal amount =
      parse_total_numeric_field(entry_cell(context.entries, bytes, "AMOUNT"), "AMOUNT");
  if (remove) {
    flip_sign(sum);
    flip_sign(amount);
  }
  const PreparedPostingSide debit =
      prepare_posting_side_from_row(context.entries, bytes, *context.accounts, true);
  const PreparedPostingSide credit =
      prepare_posting_side_from_row(context.entries, bytes, *context.accounts, false);
  apply_posting_side_totals(context.totals, context.system, debit, date, true, sum, amount);
  apply_posting_side_totals(context.totals, context.system, credit, date, false, sum, amount);
  // Only the sum of an entry with an account on both sides is a correspondence.
  if (value::decimal_is_zero(sum) || is_blank_or_zero(debit.account.data(), debit.account.size()) ||
      is_blank_or_zero(credit.account.data(), credit.account.size())) {
    return;
  }
  const std::string debit_flags = account_flags_digit(debit);
  const std::string credit_flags = account_flags_digit(credit);
  const CorrespondenceRowKey key{calendar->first_period, debit.account, credit.account, debit_flags,
                                 credit_flags};
  std::optional<uint32_t> found =
      find_correspondence_row(context.correspondence, key, &context.correspondence_index);
  const uint32_t target =
      found ? *found
            : write_totals_rows(context.correspondence, key, &context.correspondence_index);
  const std::string column = "OB" + std::to_string(calendar->month_in_quarter + 1);
  add_to_totals_column(context.correspondence, target, column, sum);
}

}  // namespace pelmora77::data

// Applying one group of a grouped totals batch, its period rows resolved through the batch's
// prepared entries.
#include "data/dbf/writes/totals/grouped_totals_batch.h"

#include <stdexcept>

namespace pelmora77::data {
namespace {

using own_document_storage::Image;

// The caller's totals writer with the period rows read as prepared entry indexes: the row of an
// entry is found or made when an amount is first added to it.
class PreparedRowOperations final : public AccountingTotalsOperations {
 public:
  PreparedRowOperations(AccountingTotalsOperations& caller, PreparedTotalsEntries& prepared)
      : caller_(caller), prepared_(prepared) {}

  uint32_t totals_row_record(Image& totals, uint32_t entry, AccountingTotalsState&) override {
    return resolve_prepared_totals_row(totals, entry, prepared_);
  }
  void add_totals_column(Image& totals, uint32_t record, uint32_t column_index,
                         std::string_view column_name, const value::Decimal& amount,
                         AccountingTotalsState& state) override {
    caller_.add_totals_column(totals, record, column_index, column_name, amount, state);
  }
  void record_totals_change(AccountingTotalsState& state, uint32_t entry, bool first_period,
                            uint32_t value_kind, bool debit,
                            const value::Decimal& amount) override {
    caller_.record_totals_change(state, entry, first_period, value_kind, debit, amount);
  }

 private:
  AccountingTotalsOperations& caller_;
  PreparedTotalsEntries& prepared_;
};

// Puts the caller's writer back however the group ends.
class OperationsSwap {
 public:
  OperationsSwap(AccountingTotalsState& state, AccountingTotalsOperations& replacement)
      : state_(state), saved_(state.operations) {
    state_.operations = &replacement;
  }
  ~OperationsSwap() { state_.operations = saved_; }
  OperationsSwap(const OperationsSwap&) = delete;
  OperationsSwap& operator=(const OperationsSwap&) = delete;

 private:
  AccountingTotalsState& state_;
  AccountingTotalsOperations* saved_;
};

}  // namespace

void apply_totals_group(GroupedTotalsBatch& batch, uint32_t group) {
  if (batch.totals == nullptr || batch.state == nullptr || batch.prepared == nullptr) {
    throw std::runtime_error("grouped totals batch is incomplete");
  }
  if (group >= batch.group_starts.size()) {
    throw std::runtime_error("totals group is outside the batch");
  }
  const uint32_t begin = batch.group_starts[group];
  const uint32_t end = group + 1 < batch.group_starts.size()
                           ? batch.group_starts[group + 1]
                           : static_cast<uint32_t>(batch.entries.size());
  if (begin > end || end > batch.entries.size()) {
    throw std::runtime_error("totals group is outside the batch");
  }
  // Resolving in a disabled batch answers row 0, which is some other key's row.
  if (batch.prepared->disabled) return;
  if (batch.state->operations == nullptr) {
    throw std::logic_error("accounting totals state has no totals writer");
  }
  PreparedRowOperations operations(*batch.state->operations, *batch.prepared);
  const OperationsSwap swap(*batch.state, operations);
  for (uint32_t i = begin; i < end; ++i) {
    const GroupedTotalsEntry& entry = batch.entries[i];
    accounting_totals_period_shape(*batch.totals, entry.periods, entry.first_period,
                                   entry.value_kind, entry.debit, entry.amount, *batch.state);
  }
}

}  // namespace pelmora77::data

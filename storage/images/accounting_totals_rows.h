// The row vocabulary of the accounting totals table that the provider keeps itself: the
// in-memory totals row and how it is made from a posting side, interning so that each distinct
// row is stored once, the rule that spreads one posting amount over the periods of the totals
// table, the table's column layout, and the selection of the posting rows that count.
//
// The record lookup and the column additions are the provider's totals writer; the totals state
// reaches it through AccountingTotalsOperations.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/value/numbers/decimal.h"
#include "storage/images/dbf_storage_image.h"

namespace pelmora77::data {

// Every text is Windows-1251, as stored.
struct AccountingTotalsRow {
  std::string date;
  std::string account;
  std::string currency;
  std::string kind;
  std::string flags;
  std::array<std::string, 3> subconto_kinds;
  std::array<std::string, 3> subconto_values;
  std::array<std::string, 3> subconto_flags;
};

// date, account, currency, kind, flags, then kind, value and flag of each subconto, joined.
std::string totals_row_text_key(const AccountingTotalsRow& row);

// A posting side as the posting writer sees it, borrowed from its records.
struct PostingSideView {
  std::string_view account;
  std::array<std::string_view, 3> subconto_kinds;
  std::array<std::string_view, 3> subconto_values;
  std::array<std::string_view, 3> subconto_flags;
  std::string_view flags;
};

// An account side owned by the recalculation. Its flags digit is "0" for a blank or zero
// account, else 1 x first + 2 x second + 4 x third account flag.
struct OwnedAccountSide {
  std::string account;
  std::array<bool, 3> account_flags{};
  std::array<std::string, 3> subconto_kinds;
  std::array<std::string, 6> texts;  // three subconto values, then three subconto flags
};

// The currency text of a row without a currency: five spaces, "0" and three spaces.
inline constexpr std::string_view empty_currency_text = "     0   ";

// A row of kind "4" with no subconto: kinds "   0", values of 13 spaces, flags "0".
AccountingTotalsRow blank_totals_row(const AccountingTotalsRow& template_row,
                                     const PostingSideView& side);
AccountingTotalsRow blank_totals_row(const AccountingTotalsRow& template_row,
                                     const OwnedAccountSide& side);
// A row with the side's subconto kinds, values and flags.
AccountingTotalsRow totals_row_from_posting(const AccountingTotalsRow& template_row,
                                            const PostingSideView& side, char kind);
AccountingTotalsRow totals_row_from_posting(const AccountingTotalsRow& template_row,
                                            const OwnedAccountSide& side, char kind);
// The same, with 13 spaces as the value of every subconto whose flag is exactly "1".
AccountingTotalsRow masked_totals_row(const AccountingTotalsRow& template_row,
                                      const PostingSideView& side, char kind);
AccountingTotalsRow masked_totals_row(const AccountingTotalsRow& template_row,
                                      const OwnedAccountSide& side, char kind);

struct AccountingTotalsState;

// The provider's totals writer, which finds a row's record in the totals image, adds amounts to
// its columns and, in deferred mode, records the changes instead.
class AccountingTotalsOperations {
 public:
  virtual ~AccountingTotalsOperations() = default;
  virtual uint32_t totals_row_record(own_document_storage::Image& totals, uint32_t row,
                                     AccountingTotalsState& state) = 0;
  virtual void add_totals_column(own_document_storage::Image& totals, uint32_t record,
                                 uint32_t column_index, std::string_view column_name,
                                 const value::Decimal& amount, AccountingTotalsState& state) = 0;
  virtual void record_totals_change(AccountingTotalsState& state, uint32_t row, bool first_period,
                                    uint32_t value_kind, bool debit,
                                    const value::Decimal& amount) = 0;
};

struct AccountingTotalsState {
  std::vector<AccountingTotalsRow> rows;
  std::vector<bool> written;  // per row: already written to the totals image
  std::unordered_map<std::string, uint32_t> row_index;  // text key -> index in rows
  bool deferred = false;                                // record changes instead of applying them
  bool recording = true;  // in deferred mode: changes are recorded at all
  AccountingTotalsOperations* operations = nullptr;
};

// The index of the equal row in the state, appending the row when it is new.
uint32_t intern_totals_row(AccountingTotalsState& state, AccountingTotalsRow row);

// Period columns in their fixed order; OBDTn/OBKTn take the amounts of value kind n - 1 in the
// posting's own period, SD the signed amount in every later period.
inline constexpr std::array<std::string_view, 7> totals_period_columns = {
    "SD", "OBDT1", "OBKT1", "OBDT2", "OBKT2", "OBDT3", "OBKT3"};

// Applies one posting amount to the periods from first_period on. Throws
// "accounting totals period shape unsupported" for no periods, a first period past them or a
// value kind above 2.
void accounting_totals_period_shape(own_document_storage::Image& totals,
                                    const std::vector<uint32_t>& period_rows, uint32_t first_period,
                                    uint32_t value_kind, bool debit, const value::Decimal& amount,
                                    AccountingTotalsState& state);
// The same with the periods given as rows, each interned when it is reached.
void accounting_totals_period_shape(own_document_storage::Image& totals,
                                    const std::vector<AccountingTotalsRow>& period_rows,
                                    uint32_t first_period, uint32_t value_kind, bool debit,
                                    const value::Decimal& amount, AccountingTotalsState& state);

struct TotalsColumn {
  int32_t index = -1;
  int32_t offset = 0;
  int32_t width = 0;
  bool numeric = false;  // DBF type N or F
};

struct TotalsTableLayout {
  TotalsColumn date;
  TotalsColumn account;
  TotalsColumn currency;
  TotalsColumn kind;
  std::array<TotalsColumn, 3> subconto_values;  // SC0..SC2
  std::array<TotalsColumn, 3> subconto_kinds;   // VSC0..VSC2
  std::array<TotalsColumn, 3> subconto_flags;   // OSC0..OSC2
};

// Fills the slot (emptied first) with the columns of the totals image; throws
// "missing DBF field: <name>".
void read_totals_table_layout(const own_document_storage::Image& totals,
                              std::optional<TotalsTableLayout>& slot);

// A posting row counts when it is not marked deleted and its ACTIVE field is exactly one space.
// Keeps the counting rows in order.
void select_active_posting_rows(std::vector<uint32_t>& rows,
                                const own_document_storage::Image& postings);
// The first row that does not count, or rows.end().
std::vector<uint32_t>::const_iterator find_inactive_posting_row(
    const std::vector<uint32_t>& rows, const own_document_storage::Image& postings);

}  // namespace pelmora77::data

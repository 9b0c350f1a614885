// The accounts of a chart as the accounting writers need them: per account of 1SACCS its stored
// identity, whether it keeps currency and quantity, and the kinds of its three subconto slots
// with their turnover-only flags. The layouts of one chart file are read once per revision of
// the file and shared read-only by every write of the process.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "storage/images/dbf_storage_image.h"

namespace pelmora77::data::own_accounting_storage::accounting_storage {

struct AccountLayout {
  std::string id;  // the row's ID bytes, blanks kept
  bool keeps_currency = false;
  bool keeps_quantity = false;
  bool single = false;                        // false when the chart has no SCHSINGLE
  std::array<std::string, 3> subconto_kinds;  // SC0..SC2 bytes
  std::array<std::string, 3> turnover_only;   // "0" or "1" from OSC0..OSC2
};

}  // namespace pelmora77::data::own_accounting_storage::accounting_storage

namespace pelmora77::data {

using own_accounting_storage::accounting_storage::AccountLayout;
using AccountLayouts = std::unordered_map<std::string, AccountLayout>;

// Fills the layout from one row. Throws "invalid account subconto object flag" for an OSCn other
// than blank, "0" or "1", and "missing DBF field: <name>".
void read_account_layout(AccountLayout& layout, own_document_storage::Image& accounts,
                         uint32_t row);

// The layouts of every live row with a non-blank ID, keyed by ID bytes; the first row of a
// repeated ID wins. Cached for the process by the chart file's path, size and last write time.
std::shared_ptr<const AccountLayouts> account_layouts(own_document_storage::Image& chart);

// Whether the account keeps some subconto for turnovers only (an OSCn of "1"): its postings
// then also reach the turnover-only totals rows (kinds "7" to "9").
bool account_has_flag_text(const AccountLayout& layout);

}  // namespace pelmora77::data

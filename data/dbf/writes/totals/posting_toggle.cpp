// The posting toggle (see the header).
#include "data/dbf/writes/totals/posting_toggle.h"

#include <optional>
#include <stdexcept>
#include <vector>

#include "data/dbf/writes/totals/entry_totals.h"
#include "storage/images/dbf_storage_image.h"

namespace pelmora77::data {

void prepare_posting_toggle(const DocumentAccountingImages& images, const std::string& identity) {
  if (images.operations == nullptr || images.entries == nullptr || images.totals == nullptr ||
      images.correspondence == nullptr || images.accounts == nullptr || images.system == nullptr) {
    throw std::runtime_error("accounting storage images are unavailable");
  }
  own_document_storage::Image& operations = *images.operations;
  const std::optional<uint32_t> row = operations.find_first_row("DOCID", identity);
  if (!row) throw std::runtime_error("accounting operation is missing");
  if (operations.row_bytes(*row).size() != operations.record_width()) {
    throw std::runtime_error("DBF record snapshot shape is invalid");
  }
  const std::vector<uint8_t> active = operations.field_bytes(*row, "ACTIVE", false);
  const bool switched_off = !active.empty() && active[0] == '*';
  own_document_storage::Image& entries = *images.entries;
  EntryTotalsContext totals(entries, *images.totals, *images.correspondence, *images.system,
                            *images.accounts);
  const std::vector<uint32_t> rows = entries.rows_with_field_value("DOCID", identity);
  for (const uint32_t entry : rows) {
    const std::vector<uint8_t> flag = entries.field_bytes(entry, "ACTIVE", false);
    const bool entry_off = !flag.empty() && flag[0] == '*';
    if (entry_off != switched_off) continue;  // already in the requested state
    apply_entry_row_totals(totals, entry, !switched_off);
    entries.write_exact_width_field(entry, "ACTIVE", switched_off ? " " : "*");
  }
  operations.write_exact_width_field(*row, "ACTIVE", switched_off ? " " : "*");
}

}  // namespace pelmora77::data

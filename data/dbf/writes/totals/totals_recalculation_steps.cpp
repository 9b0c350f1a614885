// Closing balances, rebuilt index entries and index rows of the totals recalculation.
#include "data/dbf/writes/totals/totals_recalculation_steps.h"

#include <algorithm>
#include <optional>
#include <span>
#include <stdexcept>

#include "core/profiling/phase_scope.h"
#include "core/profiling/runtime_thread_state.h"
#include "platform/file.h"
#include "storage/dbf/dbf_table.h"
#include "storage/dbf/dbf_text.h"
#include "storage/images/cdx_key_layout.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {
namespace {

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

value::Decimal amount_of(own_document_storage::Image& totals, uint32_t row, const char* name) {
  const std::vector<uint8_t> bytes = totals.field_bytes(row, name, false);
  const std::string text = database::trim_ascii_spaces(std::string(bytes.begin(), bytes.end()));
  value::Decimal amount;
  if (!value::parse_decimal(text.data(), text.size(), amount)) {
    fail(std::string("invalid accounting total numeric field: ") + name);
  }
  return amount;
}

constexpr uint32_t kProgressEvery = 256;
constexpr size_t kReadChunkRecords = 256;

}  // namespace

void require_exclusive_recalculation(bool base_held_exclusively) {
  if (!base_held_exclusively) fail("accounting-recalculation-requires-exclusive-access");
}

std::vector<ClosingBalance> closing_balances(own_document_storage::Image& totals,
                                             const std::vector<TotalsRowToCarry>& rows) {
  static constexpr const char* kTurnovers[3][2] = {
      {"OBDT1", "OBKT1"}, {"OBDT2", "OBKT2"}, {"OBDT3", "OBKT3"}};
  std::vector<ClosingBalance> carried;
  for (const TotalsRowToCarry& row : rows) {
    if (!(row.kind < "7")) continue;
    value::Decimal balance = amount_of(totals, row.row, "SD");
    for (const auto& pair : kTurnovers) {
      if (!value::decimal_add(balance, amount_of(totals, row.row, pair[0]), balance) ||
          !value::decimal_subtract(balance, amount_of(totals, row.row, pair[1]), balance)) {
        fail("accounting-recalculation-closing-overflow");
      }
    }
    if (value::decimal_is_zero(balance)) continue;
    carried.push_back({row.row, std::move(balance)});
  }
  return carried;
}

database::CdxTagEntries rebuilt_index_entries(const std::filesystem::path& table,
                                              const database::CdxTagMetadata& tag) {
  const std::string& filter = tag.filter_expression;
  if (!filter.empty() && filter != ".NOT.DELETED()" && filter != "DELETED()") {
    fail("accounting-recalculation-unsupported-index-filter");
  }
  database::CdxTagEntries produced{tag.name, {}};
  if (filter == "DELETED()") return produced;
  const database::Table layout = database::read_table(table, false);
  const CdxKeyLayout key_layout = compile_cdx_key_layout(layout, tag.key_expression);
  platform::ReadOnlyFile file;
  if (!file.open(database::from_fs_path(table))) {
    fail("accounting-recalculation-index-input-read-failed");
  }
  const size_t width = layout.record_length;
  std::vector<uint8_t> chunk;
  profiling::OperationProgressObserver* progress =
      profiling::thread_runtime_state().progress_observer;
  produced.entries.reserve(layout.record_count);
  for (uint32_t first = 0; first < layout.record_count; first += kReadChunkRecords) {
    const uint32_t count = std::min<uint32_t>(kReadChunkRecords, layout.record_count - first);
    chunk.resize(count * width);
    const std::optional<size_t> read =
        file.read_at(layout.header_length + uint64_t{first} * width, chunk.data(), chunk.size());
    if (!read || *read != chunk.size()) fail("accounting-recalculation-index-input-read-failed");
    for (uint32_t i = 0; i < count; ++i) {
      const std::span<const uint8_t> record(chunk.data() + i * width, width);
      const uint32_t row = first + i;
      if (row % kProgressEvery == 0 && progress != nullptr) progress->on_heartbeat();
      if (!cdx_filter_admits(filter, record[0])) continue;
      database::CdxLeafEntry entry;
      build_cdx_key_bytes(key_layout, record, entry.key);
      if (entry.key.size() != tag.key_length) {
        fail("accounting-recalculation-index-key-width-mismatch");
      }
      entry.record = row + 1;
      produced.entries.push_back(std::move(entry));
    }
  }
  return produced;
}

void append_entry_index_rows(const std::vector<uint32_t>& record_numbers, uint32_t row_count,
                             std::vector<uint32_t>& rows) {
  for (const uint32_t number : record_numbers) {
    if (number == 0 || number > row_count) fail("accounting-recalculation-entry-index-row-invalid");
  }
  rows.reserve(rows.size() + record_numbers.size());
  for (const uint32_t number : record_numbers) rows.push_back(number - 1);
}

}  // namespace pelmora77::data

// Original accounting rows of a posting: snapshots, key scopes, the check against the chart of
// accounts, and the activity flag of entries.
#include "storage/images/rows/accounting_originals.h"

#include <stdexcept>
#include <unordered_set>

#include "storage/images/dbf_storage_image.h"

namespace pelmora77::data {
namespace {

using own_document_storage::Image;

[[noreturn]] void fail_originals(const std::string& message) { throw std::runtime_error(message); }

std::string_view trim_originals_text(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Where a field lies in a record, for reading records held outside the image.
struct FieldPlace {
  uint32_t offset = 0;
  uint32_t width = 0;
};

FieldPlace place_of(const Image& image, std::string_view name) {
  const uint32_t index = image.field_index(name);
  return {image.field_offsets[index], image.schema.fields[index].length};
}

std::string_view text_at(std::span<const uint8_t> record, FieldPlace place) {
  return {reinterpret_cast<const char*>(record.data()) + place.offset, place.width};
}

AggregateKeyScope key_scope_of(const Image& image, std::string_view document_identity,
                               std::vector<uint32_t> rows) {
  AggregateKeyScope scope;
  scope.table_path = image.path;
  scope.row_count = image.row_count;
  scope.header_length = image.schema.header_length;
  scope.record_length = image.record_width();
  scope.document_id_offset = place_of(image, "DOCID").offset;
  scope.document_identity = std::string(document_identity);
  scope.rows = std::move(rows);
  return scope;
}

}  // namespace

std::u16string accounting_scope_text(const Image& header, const Image& entries,
                                     std::string_view document_identity) {
  static constexpr char16_t digits[] = u"0123456789abcdef";
  std::u16string text = u"accounting|" + header.path + u"|" + entries.path + u"|";
  for (const char c : document_identity) {
    const auto byte = static_cast<uint8_t>(c);
    text += digits[byte >> 4];
    text += digits[byte & 0x0F];
  }
  return text;
}

AggregateOriginals capture_aggregate_originals(Image& header, Image& entries, Image* third,
                                               Image* system, const AggregateRows& rows,
                                               SystemRowCapture system_row,
                                               std::string_view document_identity) {
  AggregateOriginals originals;
  originals.scope = accounting_scope_text(header, entries, document_identity);
  capture_row_snapshot(originals.snapshots, header, rows.header_row);
  for (const uint32_t row : rows.entry_rows)
    capture_row_snapshot(originals.snapshots, entries, row);
  originals.key_scopes.push_back(key_scope_of(header, document_identity, {rows.header_row}));
  originals.key_scopes.push_back(key_scope_of(entries, document_identity, rows.entry_rows));
  if (!rows.third_rows.empty()) {
    if (third == nullptr) throw std::invalid_argument("aggregate third image is missing");
    for (const uint32_t row : rows.third_rows)
      capture_row_snapshot(originals.snapshots, *third, row);
  }
  if (system_row == SystemRowCapture::include) {
    if (system == nullptr || system->row_count == 0) fail_originals("1SSYSTEM is empty");
    capture_row_snapshot(originals.snapshots, *system, 0);
  }
  return originals;
}

OwnedAccountSide read_account_record(Image& chart, uint32_t row) {
  static constexpr std::string_view kind_fields[] = {"SC0", "SC1", "SC2"};
  static constexpr std::string_view flag_fields[] = {"OSC0", "OSC1", "OSC2"};
  const std::span<const uint8_t> record = chart.row_bytes(row);
  OwnedAccountSide account;
  account.account = std::string(trim_originals_text(text_at(record, place_of(chart, "ID"))));
  for (size_t i = 0; i < 3; ++i) {
    account.subconto_kinds[i] = std::string(text_at(record, place_of(chart, kind_fields[i])));
    const std::string_view flag =
        trim_originals_text(text_at(record, place_of(chart, flag_fields[i])));
    if (flag != "0" && flag != "1") fail_originals("invalid account subconto object flag");
    account.texts[3 + i] = std::string(flag);
    account.account_flags[i] = flag == "1";
  }
  return account;
}

OriginalEntriesCheck check_original_entries(Image& entries, Image& chart,
                                            std::span<const RowSnapshot> originals,
                                            EntryActivity selected,
                                            std::string_view document_identity) {
  const FieldPlace document_id = place_of(entries, "DOCID");
  const FieldPlace active = place_of(entries, "ACTIVE");
  const FieldPlace debit = place_of(entries, "ACCDTID");
  const FieldPlace credit = place_of(entries, "ACCKTID");
  OriginalEntriesCheck check;
  std::unordered_set<std::string> used;
  for (const RowSnapshot& original : originals) {
    if (original.bytes.size() != entries.record_width()) {
      fail_originals("DBF record snapshot shape is invalid");
    }
    if (text_at(original.bytes, document_id) != document_identity) {
      fail_originals("transaction original validation failed");
    }
    const bool is_active = text_at(original.bytes, active) != "*";
    if (is_active != (selected == EntryActivity::active)) continue;
    check.selected_entries = true;
    for (const FieldPlace side : {debit, credit}) {
      const std::string_view account = trim_originals_text(text_at(original.bytes, side));
      if (account.empty() || account == "0") continue;
      used.emplace(account);
    }
  }
  if (used.empty()) return check;
  const FieldPlace id = place_of(chart, "ID");
  for (uint32_t row = 0; row < chart.row_count; ++row) {
    const std::span<const uint8_t> record = chart.row_bytes(row);
    if (!record.empty() && record[0] == '*') continue;
    const std::string account(trim_originals_text(text_at(record, id)));
    if (!used.contains(account) || check.accounts.contains(account)) continue;
    if (record.size() != chart.record_width())
      fail_originals("DBF record snapshot shape is invalid");
    check.accounts.emplace(account, OriginalEntryAccount{row, read_account_record(chart, row)});
  }
  for (const std::string& account : used) {
    if (!check.accounts.contains(account))
      fail_originals("old accounting entry account is missing");
  }
  return check;
}

void set_entries_active(Image& entries, std::span<const uint32_t> rows, EntryActivity requested,
                        EntryTotalsAdjuster& totals, EntryFlagWrite flag_write) {
  const uint32_t active_field = entries.field_index("ACTIVE");
  const FieldPlace active{entries.field_offsets[active_field],
                          entries.schema.fields[active_field].length};
  const bool activate = requested == EntryActivity::active;
  std::string flag(active.width, ' ');
  if (!activate && !flag.empty()) flag[0] = '*';
  for (const uint32_t row : rows) {
    const bool is_active = text_at(entries.row_bytes(row), active) != "*";
    if (is_active == activate) continue;
    if (activate) {
      totals.add_entry_totals(entries, row);
    } else {
      totals.subtract_entry_totals(entries, row);
    }
    if (flag_write == EntryFlagWrite::write) entries.write_field(row, "ACTIVE", flag);
  }
}

void set_entries_active(Image& entries, std::span<const PreparedActivityEntry> prepared,
                        EntryActivity requested, PreparedEntryTotalsAdjuster& totals,
                        EntryFlagWrite flag_write) {
  const uint32_t active_field = entries.field_index("ACTIVE");
  std::vector<uint8_t> flag(entries.schema.fields[active_field].length, ' ');
  if (requested == EntryActivity::inactive && !flag.empty()) flag[0] = '*';
  for (const PreparedActivityEntry& entry : prepared) {
    if (entry.account_keeps_totals) {
      totals.adjust_side_totals(entries, entry, entry.debit, true, requested);
      totals.adjust_side_totals(entries, entry, entry.credit, false, requested);
    }
    if (flag_write == EntryFlagWrite::write)
      entries.write_prepared_field(entry.row, active_field, flag);
  }
}

}  // namespace pelmora77::data

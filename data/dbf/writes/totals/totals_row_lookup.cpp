// Finding, reusing and creating rows of the account totals table, and the process-wide hints of
// the rows found for each key.
#include "data/dbf/writes/totals/totals_row_lookup.h"

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "core/text/path_key.h"

namespace pelmora77::data {
namespace {

using own_document_storage::Image;

[[noreturn]] void fail_lookup(const std::string& message) { throw std::runtime_error(message); }

ColumnSlot required_slot(const Image& image, const std::string& name) {
  const ColumnSlot slot = find_column_slot(image, name);
  if (!slot.present) fail_lookup("missing DBF field: " + name);
  return slot;
}

bool slot_holds(std::span<const uint8_t> row, const ColumnSlot& slot, std::string_view text) {
  return text.size() == slot.width && slot.offset + slot.width <= row.size() &&
         std::memcmp(row.data() + slot.offset, text.data(), slot.width) == 0;
}

std::string table_file_name(const Image& image) {
  const size_t slash = image.path.find_last_of(u"/\\");
  const std::u16string name =
      slash == std::u16string::npos ? image.path : image.path.substr(slash + 1);
  std::string narrow;
  for (const char16_t unit : name) narrow.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  return narrow;
}

void write_exact(Image& image, uint32_t row, const ColumnSlot& slot, std::string_view text) {
  if (text.size() != slot.width) {
    fail_lookup("invalid encoded length for " + image.schema.fields[slot.index].name +
                ";table=" + table_file_name(image) + ";actual=" + std::to_string(text.size()) +
                ";expected=" + std::to_string(slot.width));
  }
  image.write_prepared_field(row, slot.index,
                             {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// Hints by file, then by record key. Only ever a guess: callers check the row's bytes.
struct TotalsRowHints {
  std::mutex mutex;
  std::unordered_map<std::u16string, std::unordered_map<std::string, uint32_t>> files;
};

TotalsRowHints& hints() {
  static auto* shared = new TotalsRowHints();
  return *shared;
}

}  // namespace

std::string totals_record_key(const AccountingTotalsRow& record) {
  std::string key;
  key.reserve(record.date.size() + record.kind.size() + record.account.size() + 3 * 13 +
              record.currency.size());
  key += record.date;
  key += record.kind;
  key += record.account;
  for (const std::string& value : record.subconto_values) key += value;
  key += record.currency;
  return key;
}

TotalsRowSlots totals_row_slots(const Image& totals) {
  TotalsRowSlots slots;
  slots.date = required_slot(totals, "DATE");
  slots.account = required_slot(totals, "ACCID");
  slots.currency = required_slot(totals, "CURRID");
  slots.kind = required_slot(totals, "KIND");
  slots.flags = required_slot(totals, "FLAGS");
  for (size_t i = 0; i < 3; ++i) {
    const std::string digit(1, static_cast<char>('0' + i));
    slots.subconto_kinds[i] = required_slot(totals, "VSC" + digit);
    slots.subconto_values[i] = required_slot(totals, "SC" + digit);
    slots.subconto_flags[i] = required_slot(totals, "OSC" + digit);
  }
  for (size_t i = 0; i < totals_period_columns.size(); ++i) {
    const std::string name(totals_period_columns[i]);
    slots.amounts[i] = required_slot(totals, name);
    if (!slots.amounts[i].numeric)
      fail_lookup("accounting numeric field is not DBF numeric: " + name);
  }
  return slots;
}

bool row_has_totals_key(const TotalsRowSlots& slots, std::span<const uint8_t> row,
                        const AccountingTotalsRow& record) {
  if (row.empty() || row[0] == '*') return false;
  if (!slot_holds(row, slots.date, record.date) || !slot_holds(row, slots.kind, record.kind) ||
      !slot_holds(row, slots.account, record.account) ||
      !slot_holds(row, slots.currency, record.currency)) {
    return false;
  }
  for (size_t i = 0; i < 3; ++i) {
    if (!slot_holds(row, slots.subconto_values[i], record.subconto_values[i])) return false;
  }
  return true;
}

bool row_has_totals_key(const Image& totals, std::span<const uint8_t> row,
                        const AccountingTotalsRow& record) {
  return row_has_totals_key(totals_row_slots(totals), row, record);
}

void check_totals_metadata(Image& totals, uint32_t row, const AccountingTotalsRow& record) {
  check_totals_metadata(totals_row_slots(totals), totals, row, record);
}

void check_totals_metadata(const TotalsRowSlots& slots, Image& totals, uint32_t row,
                           const AccountingTotalsRow& record) {
  const std::span<const uint8_t> bytes = totals.row_bytes(row);
  const auto require = [&](const ColumnSlot& slot, const std::string& text) {
    if (slot_holds(bytes, slot, text)) return;
    fail_lookup(
        "accounting totals row metadata mismatch: " + totals.schema.fields[slot.index].name +
        ";table=" + table_file_name(totals) + ";row=" + std::to_string(row));
  };
  require(slots.flags, record.flags);
  for (size_t i = 0; i < 3; ++i) {
    require(slots.subconto_kinds[i], record.subconto_kinds[i]);
    require(slots.subconto_flags[i], record.subconto_flags[i]);
  }
}

void remember_totals_row(const Image& totals, const AccountingTotalsRow& record, uint32_t row) {
  const std::u16string file = normalized_absolute_path(std::filesystem::path(totals.path));
  std::string key = totals_record_key(record);
  TotalsRowHints& shared = hints();
  std::lock_guard<std::mutex> lock(shared.mutex);
  shared.files[file][std::move(key)] = row;
}

std::optional<uint32_t> totals_row_hint(const Image& totals, const std::string& key) {
  const std::u16string file = normalized_absolute_path(std::filesystem::path(totals.path));
  TotalsRowHints& shared = hints();
  std::lock_guard<std::mutex> lock(shared.mutex);
  const auto by_file = shared.files.find(file);
  if (by_file == shared.files.end()) return std::nullopt;
  const auto found = by_file->second.find(key);
  if (found == by_file->second.end()) return std::nullopt;
  return found->second;
}

void write_new_totals_row(Image& totals, const TotalsRowSlots& slots, uint32_t row,
                          const AccountingTotalsRow& record) {
  write_exact(totals, row, slots.date, record.date);
  write_exact(totals, row, slots.account, record.account);
  write_exact(totals, row, slots.currency, record.currency);
  write_exact(totals, row, slots.kind, record.kind);
  write_exact(totals, row, slots.flags, record.flags);
  for (size_t i = 0; i < 3; ++i) {
    write_exact(totals, row, slots.subconto_kinds[i], record.subconto_kinds[i]);
    write_exact(totals, row, slots.subconto_values[i], record.subconto_values[i]);
    write_exact(totals, row, slots.subconto_flags[i], record.subconto_flags[i]);
  }
  std::string buffer;
  for (const ColumnSlot& amount : slots.amounts) {
    const std::string_view zero =
        totals.numeric_zero_text(totals.schema.fields[amount.index], buffer);
    write_exact(totals, row, amount, zero);
  }
}

uint32_t find_or_create_account_totals_row(Image& totals, const AccountingTotalsRow& record) {
  const TotalsRowSlots slots = totals_row_slots(totals);
  const std::string key = totals_record_key(record);
  if (const std::optional<uint32_t> hinted = totals_row_hint(totals, key);
      hinted && *hinted < totals.row_count &&
      row_has_totals_key(slots, totals.row_bytes(*hinted), record)) {
    return *hinted;
  }
  const auto take = [&](uint32_t row) {
    if (!row_has_totals_key(slots, totals.row_bytes(row), record)) return false;
    check_totals_metadata(slots, totals, row, record);
    remember_totals_row(totals, record, row);
    return true;
  };
  if (const std::optional<std::vector<uint32_t>> candidates =
          totals.rows_by_key(totals_key_expression, key, true)) {
    for (const uint32_t row : *candidates) {
      if (take(row)) return row;
    }
  } else {
    for (uint32_t row = 0; row < totals.row_count; ++row) {
      if (take(row)) return row;
    }
  }
  uint32_t row = 0;
  if (const std::optional<uint32_t> deleted = totals.first_deleted_row()) {
    row = *deleted;
    totals.reuse_deleted_row(row);
  } else {
    row = totals.append_row();
  }
  write_new_totals_row(totals, slots, row, record);
  return row;
}

}  // namespace pelmora77::data

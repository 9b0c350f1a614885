// Preparing a batch of totals entries in one pass over the totals index, and resolving each
// entry's row when the batch first adds to it.
#include "data/dbf/writes/totals/prepared_totals_batch.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <unordered_set>

namespace pelmora77::data {
namespace {

using own_document_storage::Image;

[[noreturn]] void fail_batch(const std::string& message) { throw std::runtime_error(message); }

template <typename Visit>
void for_each_entry(PreparedTotalsEntries& entries, Visit&& visit) {
  if (!entries.dense.empty()) {
    for (PreparedTotalsEntry& entry : entries.dense) {
      if (entry.present) visit(entry);
    }
    return;
  }
  for (auto& [index, entry] : entries.by_index) visit(entry);
}

// The first live row of each key, read from every row: the lookup of a table without a usable
// tag.
std::unordered_map<std::string, uint32_t> first_rows_by_key(Image& totals,
                                                            const TotalsRowSlots& slots,
                                                            const std::vector<std::string>& keys) {
  std::unordered_map<std::string, uint32_t> found;
  const std::unordered_set<std::string> wanted(keys.begin(), keys.end());
  std::string key;
  const ColumnSlot* parts[] = {&slots.date,
                               &slots.kind,
                               &slots.account,
                               &slots.subconto_values[0],
                               &slots.subconto_values[1],
                               &slots.subconto_values[2],
                               &slots.currency};
  for (uint32_t row = 0; row < totals.row_count && found.size() < wanted.size(); ++row) {
    const std::span<const uint8_t> bytes = totals.row_bytes(row);
    if (bytes[0] == '*') continue;
    key.clear();
    for (const ColumnSlot* part : parts) {
      key.append(reinterpret_cast<const char*>(bytes.data()) + part->offset, part->width);
    }
    if (wanted.count(key) != 0) found.emplace(key, row);
  }
  return found;
}

void take_found_row(Image& totals, const TotalsRowSlots& slots, PreparedTotalsEntry& entry,
                    uint32_t row) {
  if (!row_has_totals_key(slots, totals.row_bytes(row), entry.record)) return;
  check_totals_metadata(slots, totals, row, entry.record);
  entry.resolved = true;
  entry.row = row;
}

}  // namespace

PreparedTotalsEntry* find_prepared_entry(PreparedTotalsEntries& entries, uint32_t index) {
  if (!entries.dense.empty()) {
    if (index >= entries.dense.size() || !entries.dense[index].present) return nullptr;
    return &entries.dense[index];
  }
  const auto found = entries.by_index.find(index);
  return found == entries.by_index.end() ? nullptr : &found->second;
}

void accounting_totals_index_batch(Image& totals, PreparedTotalsEntries& entries) {
  if (!entries.slots) entries.slots = totals_row_slots(totals);
  const TotalsRowSlots& slots = *entries.slots;
  std::vector<PreparedTotalsEntry*> open;
  std::vector<std::string> keys;
  for_each_entry(entries, [&](PreparedTotalsEntry& entry) {
    if (entry.resolved) return;
    open.push_back(&entry);
    keys.push_back(totals_record_key(entry.record));
  });
  if (const std::optional<std::vector<std::vector<uint32_t>>> candidates =
          totals.rows_by_keys(totals_key_expression, keys, true)) {
    for (size_t i = 0; i < open.size(); ++i) {
      for (const uint32_t row : (*candidates)[i]) {
        take_found_row(totals, slots, *open[i], row);
        if (open[i]->resolved) break;
      }
    }
  } else {
    const std::unordered_map<std::string, uint32_t> rows = first_rows_by_key(totals, slots, keys);
    for (size_t i = 0; i < open.size(); ++i) {
      if (const auto found = rows.find(keys[i]); found != rows.end()) {
        take_found_row(totals, slots, *open[i], found->second);
      }
    }
  }
  std::unordered_set<std::string> missing;
  for (size_t i = 0; i < open.size(); ++i) {
    if (!open[i]->resolved) missing.insert(keys[i]);
  }
  entries.free_rows.clear();
  entries.next_free = 0;
  for (uint32_t row = 0; row < totals.row_count && entries.free_rows.size() < missing.size();
       ++row) {
    if (totals.row_bytes(row)[0] == '*') entries.free_rows.push_back(row);
  }
  entries.prepared = true;
}

uint32_t resolve_prepared_totals_row(Image& totals, uint32_t index,
                                     PreparedTotalsEntries& entries) {
  if (entries.disabled) return 0;
  if (!entries.prepared) accounting_totals_index_batch(totals, entries);
  PreparedTotalsEntry* entry = find_prepared_entry(entries, index);
  if (entry == nullptr) fail_batch("prepared totals entry is missing");
  if (entry->resolved) return entry->row;
  // Two entries of one key add to one row: the second must not make another.
  std::string key = totals_record_key(entry->record);
  if (const auto made = entries.created.find(key); made != entries.created.end()) {
    entry->resolved = true;
    entry->row = made->second;
    return entry->row;
  }
  uint32_t row = 0;
  if (entries.next_free < entries.free_rows.size()) {
    row = entries.free_rows[entries.next_free++];
    totals.reuse_deleted_row(row);
  } else {
    row = totals.append_row();
  }
  write_new_totals_row(totals, *entries.slots, row, entry->record);
  entries.created.emplace(std::move(key), row);
  entry->resolved = true;
  entry->row = row;
  return row;
}

uint32_t resolve_prepared_totals_row(Image& totals, std::string_view key,
                                     PreparedTotalsEntries& entries) {
  if (entries.disabled) return 0;
  std::optional<uint32_t> index;
  if (!entries.dense.empty()) {
    for (size_t i = 0; i < entries.dense.size() && !index; ++i) {
      if (entries.dense[i].present && totals_record_key(entries.dense[i].record) == key) {
        index = static_cast<uint32_t>(i);
      }
    }
  } else {
    for (const auto& [at, entry] : entries.by_index) {
      if (totals_record_key(entry.record) != key) continue;
      index = at;
      break;
    }
  }
  if (!index) fail_batch("prepared totals entry is missing");
  return resolve_prepared_totals_row(totals, *index, entries);
}

void copy_prepared_fields(Image& image, const std::array<PreparedFieldValue, 5>& values,
                          std::vector<uint8_t>& row) {
  if (row.empty()) row = image.blank_row();
  std::string buffer;
  for (const PreparedFieldValue& value : values) {
    if (value.text.size() != value.slot.width ||
        value.slot.offset + value.slot.width > row.size()) {
      fail_batch("prepared DBF field length mismatch");
    }
    std::string_view text = value.text;
    const bool blank = std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
    if (value.slot.numeric && blank) {
      text = image.numeric_zero_text(image.schema.fields[value.slot.index], buffer);
    }
    std::memcpy(row.data() + value.slot.offset, text.data(),
                std::min(text.size(), size_t{value.slot.width}));
  }
}

}  // namespace pelmora77::data

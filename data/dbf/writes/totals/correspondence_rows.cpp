// Appending and finding rows of the correspondence totals table.
#include "data/dbf/writes/totals/correspondence_rows.h"

#include <array>
#include <cstring>

#include "data/dbf/writes/totals/totals_row_lookup.h"
#include "storage/images/rows/storage_row_helpers.h"

namespace pelmora77::data {
namespace {

using own_document_storage::Image;

constexpr std::string_view kKind = "1";

struct CorrespondenceSlots {
  ColumnSlot date, debit, credit, currency, kind, debit_flags, credit_flags;
};

CorrespondenceSlots slots_of(const Image& image) {
  return {find_column_slot(image, "DATE"),    find_column_slot(image, "ACCDTID"),
          find_column_slot(image, "ACCKTID"), find_column_slot(image, "CURRID"),
          find_column_slot(image, "KIND"),    find_column_slot(image, "DTFLAGS"),
          find_column_slot(image, "KTFLAGS")};
}

std::string_view field_of(std::span<const uint8_t> row, const ColumnSlot& slot) {
  if (!slot.present || slot.offset + slot.width > row.size()) return {};
  return {reinterpret_cast<const char*>(row.data()) + slot.offset, slot.width};
}

// A field the table lacks is not compared.
bool holds(std::span<const uint8_t> row, const ColumnSlot& slot, std::string_view text) {
  return !slot.present || field_of(row, slot) == text;
}

bool row_matches(std::span<const uint8_t> row, const CorrespondenceSlots& slots,
                 const CorrespondenceRowKey& key, std::string_view currency) {
  return !row.empty() && row[0] != '*' && holds(row, slots.date, key.date) &&
         holds(row, slots.debit, key.debit_account) &&
         holds(row, slots.credit, key.credit_account) && holds(row, slots.currency, currency) &&
         holds(row, slots.kind, kKind) && holds(row, slots.debit_flags, key.debit_flags) &&
         holds(row, slots.credit_flags, key.credit_flags);
}

CorrespondenceRowKey key_of_row(std::span<const uint8_t> row, const CorrespondenceSlots& slots) {
  return {field_of(row, slots.date), field_of(row, slots.debit), field_of(row, slots.credit),
          field_of(row, slots.debit_flags), field_of(row, slots.credit_flags)};
}

void build_index(Image& image, const CorrespondenceSlots& slots, CorrespondenceIndex& index) {
  index.rows.clear();
  for (uint32_t row = 0; row < image.row_count; ++row) {
    const std::span<const uint8_t> bytes = image.row_bytes(row);
    if (bytes[0] == '*') continue;
    index.rows.emplace(correspondence_key(key_of_row(bytes, slots)), row);
  }
  index.built = true;
}

}  // namespace

std::string correspondence_key(const CorrespondenceRowKey& key) {
  std::string text;
  text.reserve(128);
  const std::string currency = empty_currency_id();
  for (const std::string_view part :
       {key.date, key.debit_account, key.credit_account, std::string_view(currency), kKind,
        key.debit_flags, key.credit_flags}) {
    append_length_prefixed(text, part);
  }
  return text;
}

uint32_t write_totals_rows(Image& image, const CorrespondenceRowKey& key,
                           CorrespondenceIndex* index) {
  const std::string currency = empty_currency_id();
  const std::array<std::pair<std::string_view, std::string_view>, 7> texts = {{
      {"DATE", key.date},
      {"ACCDTID", key.debit_account},
      {"ACCKTID", key.credit_account},
      {"CURRID", currency},
      {"KIND", kKind},
      {"DTFLAGS", key.debit_flags},
      {"KTFLAGS", key.credit_flags},
  }};
  // Every field is resolved before the row exists, so a missing one adds no row.
  for (const auto& [name, text] : texts) image.field_index(name);
  for (const std::string_view name : {"OB1", "OB2", "OB3"}) image.field_index(name);
  const uint32_t row = image.append_row();
  for (const auto& [name, text] : texts) image.write_field(row, name, text);
  std::string zero;
  for (const std::string_view name : {"OB1", "OB2", "OB3"}) {
    const database::Field& field = image.schema.fields[image.field_index(name)];
    image.write_field(row, name, image.numeric_zero_text(field, zero));
  }
  if (index != nullptr) index->rows[correspondence_key(key)] = row;
  return row;
}

std::optional<uint32_t> find_correspondence_row(Image& image, const CorrespondenceRowKey& key,
                                                CorrespondenceIndex* index) {
  const CorrespondenceSlots slots = slots_of(image);
  const std::string currency = empty_currency_id();
  const std::string text = correspondence_key(key);
  if (index != nullptr) {
    if (!index->built) build_index(image, slots, *index);
    const auto hit = index->rows.find(text);
    if (hit != index->rows.end()) {
      if (hit->second < image.row_count &&
          row_matches(image.row_bytes(hit->second), slots, key, currency)) {
        return hit->second;
      }
      index->rows.erase(hit);
    } else if (slots.currency.present && slots.kind.present) {
      return std::nullopt;
    }
  }
  for (uint32_t row = 0; row < image.row_count; ++row) {
    if (!row_matches(image.row_bytes(row), slots, key, currency)) continue;
    if (index != nullptr) index->rows[text] = row;
    return row;
  }
  return std::nullopt;
}

}  // namespace pelmora77::data

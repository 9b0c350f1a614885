// Column slots, prepared texts, row snapshots, raw row views and the writers' orderings and keys.
#include "storage/images/rows/storage_row_helpers.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "core/text/text.h"
#include "storage/dbf/dbf_field_encoding.h"
#include "storage/dbf/dbf_text.h"
#include "storage/images/cdx_key_layout.h"
#include "storage/images/dbf_storage_image.h"

namespace pelmora77::data {
namespace {

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

// The one place where a wide text becomes the bytes of a field; the field codecs are chosen here.
std::string encode_text_for_field(const database::Field& field, std::u16string_view text) {
  return database::writable_field_text(field, module::utf16_to_utf8(text));
}

// Postings repeat the same few texts: their encoded bytes are kept per thread, per field shape.
std::string encoded_prepared_text(const database::Field& field, std::u16string_view text) {
  thread_local std::unordered_map<std::u16string, std::string> encoded;
  std::u16string key;
  key.reserve(text.size() + 4);
  key.push_back(static_cast<char16_t>(field.type));
  key.push_back(static_cast<char16_t>(field.length));
  key.push_back(static_cast<char16_t>(field.decimals));
  key.push_back(u'|');
  key += text;
  if (const auto found = encoded.find(key); found != encoded.end()) return found->second;
  std::string bytes = encode_text_for_field(field, text);
  if (encoded.size() >= 4096) encoded.clear();
  encoded.emplace(std::move(key), bytes);
  return bytes;
}

uint64_t line_number(own_document_storage::Image& image, uint32_t row) {
  const std::vector<uint8_t> bytes = image.field_bytes(row, "LINENO", false);
  return std::stoull(database::trim_ascii_spaces(std::string(bytes.begin(), bytes.end())));
}

}  // namespace

ColumnSlot find_column_slot(const own_document_storage::Image& image, std::string_view name) {
  const int32_t index = find_dbf_field(image.schema, name);
  if (index < 0) return {};
  const database::Field& field = image.schema.fields[static_cast<size_t>(index)];
  ColumnSlot slot;
  slot.index = static_cast<uint32_t>(index);
  slot.offset = image.field_offsets[static_cast<size_t>(index)];
  slot.width = field.length;
  slot.numeric = field.type == 'N' || field.type == 'F';
  slot.present = true;
  return slot;
}

EntryColumnSlots entry_column_slots(const own_document_storage::Image& image) {
  const auto required = [&](std::string_view name) {
    const ColumnSlot slot = find_column_slot(image, name);
    if (!slot.present) fail("missing DBF field: " + std::string(name));
    return slot;
  };
  EntryColumnSlots slots;
  slots.date = required("DATE");
  slots.time = required("TIME");
  slots.document_id = required("DOCID");
  slots.number = required("NUMBER");
  slots.correspondence_number = required("CORNO");
  return slots;
}

ColumnSlot character_column_slot(const own_document_storage::Image& image, std::string_view name) {
  const ColumnSlot slot = find_column_slot(image, name);
  if (slot.present && image.schema.fields[slot.index].type != 'C') {
    fail("prepared posting text field is not character");
  }
  return slot;
}

void write_prepared_text(std::vector<uint8_t>& record, const database::Field& field,
                         const ColumnSlot& slot, std::u16string_view text) {
  if (!slot.present) fail("prepared posting text storage is unresolved");
  const std::string bytes = encoded_prepared_text(field, text.substr(0, slot.width));
  if (bytes.size() != slot.width) fail("prepared DBF field length mismatch");
  if (slot.offset > record.size() || slot.width > record.size() - slot.offset) {
    fail("DBF schema does not match record width");
  }
  std::memcpy(record.data() + slot.offset, bytes.data(), bytes.size());
}

void capture_row_snapshot(std::vector<RowSnapshot>& snapshots, own_document_storage::Image& image,
                          uint32_t row) {
  if (row >= image.committed_row_count()) fail("DBF row outside aggregate");
  const std::span<const uint8_t> bytes = image.committed_row(row);
  RowSnapshot snapshot;
  snapshot.image = &image;
  snapshot.file_offset =
      image.schema.header_length + static_cast<uint64_t>(row) * image.record_width();
  snapshot.bytes.assign(bytes.begin(), bytes.end());
  snapshots.push_back(std::move(snapshot));
}

std::string RawRowView::field_text(size_t index) const {
  if (!fields || !offsets || index >= fields->size() || index >= offsets->size()) {
    throw std::out_of_range("raw row field index");
  }
  const database::Field& field = (*fields)[index];
  const size_t offset = (*offsets)[index];
  if (offset > covered || field.length > covered - offset) {
    fail("relation field outside raw coverage");
  }
  return database::decode_field(field, bytes + offset).text;
}

bool cdx_key_entry_less(const database::CdxLeafEntry& left, const database::CdxLeafEntry& right) {
  if (left.key != right.key) return left.key < right.key;
  return left.record < right.record;
}

bool line_row_less(own_document_storage::Image& image, uint32_t left, uint32_t right) {
  return line_number(image, left) < line_number(image, right);
}

void append_length_prefixed(std::string& key, std::string_view part) {
  key += std::to_string(part.size());
  key.push_back(':');
  key += part;
  key.push_back('|');
}

std::optional<std::string> decimal_of_base36_text(std::string_view text) {
  const std::string trimmed = database::trim_ascii_spaces(std::string(text));
  if (trimmed.empty() || trimmed == "0") return std::nullopt;
  uint64_t value = 0;
  for (const char c : trimmed) {
    uint64_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint64_t>(c - '0');
    } else if (c >= 'A' && c <= 'Z') {
      digit = static_cast<uint64_t>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'z') {
      digit = static_cast<uint64_t>(c - 'a' + 10);
    } else {
      return std::nullopt;
    }
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 36) return std::nullopt;
    value = value * 36 + digit;
  }
  return std::to_string(value);
}

bool row_differs_from_field_bytes(own_document_storage::Image& image, uint32_t row,
                                  const std::vector<std::pair<std::string, std::string>>& pairs) {
  for (const auto& [name, bytes] : pairs) {
    if (find_dbf_field(image.schema, name) < 0) return true;
    const std::vector<uint8_t> stored = image.field_bytes(row, name, false);
    if (stored.size() != bytes.size() || !std::equal(stored.begin(), stored.end(), bytes.begin())) {
      return true;
    }
  }
  return false;
}

}  // namespace pelmora77::data

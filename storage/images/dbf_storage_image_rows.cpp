// Row access of storage images: committed rows read page by page from the mapped file, the
// overlay of changed and appended rows, the list of changed rows for the commit, deletion marks
// and the lookups of rows by field value, through the table's index where a tag can answer.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/profiling/phase_span.h"
#include "core/text/text.h"
#include "platform/file.h"
#include "storage/dbf/dbf_field_encoding.h"
#include "storage/dbf/dbf_field_text.h"
#include "storage/images/cdx_key_layout.h"
#include "storage/images/dbf_storage_image.h"
#include "storage/images/index/cdx_lookup_cache.h"
#include "storage/images/rows/storage_row_helpers.h"

namespace pelmora77::data::own_document_storage {
namespace {

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

bool is_numeric(const database::Field& field) { return field.type == 'N' || field.type == 'F'; }

std::span<const uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

bool all_spaces(std::span<const uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t byte) { return byte == ' '; });
}

}  // namespace

void Image::read_page(uint32_t row) {
  profiling::PhaseSpan span("storage.image.page-read");
  const uint32_t first = row - row % rows_per_page;
  const uint32_t count =
      first < committed_row_count() ? std::min(rows_per_page, committed_row_count() - first) : 0;
  const uint64_t width = record_width();
  page_buffer.resize(static_cast<size_t>(count * width));
  read_storage_bytes(schema.header_length + first * width, page_buffer.data(), page_buffer.size());
  page_first_row = first;
  page_row_count = count;
}

std::span<const uint8_t> Image::committed_row(uint32_t row) {
  if (row >= committed_row_count()) fail("DBF row outside storage image");
  if (row < page_first_row || row - page_first_row >= page_row_count) read_page(row);
  const size_t width = record_width();
  return {page_buffer.data() + (row - page_first_row) * width, width};
}

std::span<const uint8_t> Image::committed_row_bytes(uint32_t row) {
  if (row >= committed_row_count()) fail("DBF original row outside image");
  if (const auto kept = committed_rows.find(row); kept != committed_rows.end()) return kept->second;
  return committed_row(row);
}

std::span<const uint8_t> Image::row_bytes(uint32_t row) {
  if (row >= row_count) fail("DBF row outside aggregate");
  if (const auto found = overlay.find(row); found != overlay.end()) return found->second;
  if (row >= committed_row_count()) fail("DBF appended row has no overlay");
  return committed_row_bytes(row);
}

void Image::forget_derived_rows() {
  rows_by_field_value.clear();
  rows_by_key_results.clear();
}

std::vector<uint8_t>& Image::writable_row(uint32_t row) {
  auto found = overlay.find(row);
  if (found == overlay.end()) {
    const std::span<const uint8_t> committed = committed_row_bytes(row);
    found = overlay.emplace(row, std::vector<uint8_t>(committed.begin(), committed.end())).first;
  }
  modified = true;
  forget_derived_rows();
  return found->second;
}

const std::vector<uint8_t>& Image::blank_row() {
  if (!blank_row_template.empty()) return blank_row_template;
  std::vector<uint8_t> row(record_width(), ' ');
  for (size_t i = 0; i < schema.fields.size(); ++i) {
    const database::Field& field = schema.fields[i];
    uint8_t* at = row.data() + field_offsets[i];
    if (field.type == 'L') {
      std::memset(at, 'F', field.length);
    } else if (is_numeric(field)) {
      const std::string zero = database::numeric_field_text(field, "0");
      std::memcpy(at, zero.data(), std::min<size_t>(zero.size(), field.length));
    }
  }
  blank_row_template = std::move(row);
  return blank_row_template;
}

uint32_t Image::append_row() {
  const std::vector<uint8_t>& blank = blank_row();
  uint32_t row = row_count;
  if (next_reusable_row < reusable_rows.size()) {
    row = reusable_rows[next_reusable_row++];
  } else {
    // An overlay past the end would be silently overwritten: the image's rows are inconsistent.
    if (overlay.count(row) != 0) fail("DBF appended row already exists");
    ++row_count;
  }
  overlay[row] = blank;
  modified = true;
  forget_derived_rows();
  return row;
}

std::string_view Image::numeric_zero_text(const database::Field& field, std::string& buffer) const {
  if (!blank_row_template.empty()) {
    for (size_t i = 0; i < schema.fields.size(); ++i) {
      if (&schema.fields[i] != &field && schema.fields[i].name != field.name) continue;
      return {reinterpret_cast<const char*>(blank_row_template.data()) + field_offsets[i],
              field.length};
    }
  }
  buffer = database::numeric_field_text(field, "0");
  return buffer;
}

void Image::write_prepared_field(uint32_t row, uint32_t field, std::span<const uint8_t> bytes) {
  const database::Field& descriptor = schema.fields.at(field);
  if (bytes.size() != descriptor.length) fail("prepared DBF field length mismatch");
  std::string buffer;
  std::span<const uint8_t> wanted = bytes;
  if (is_numeric(descriptor) && all_spaces(bytes)) {
    const std::string_view zero = numeric_zero_text(descriptor, buffer);
    wanted = as_bytes(zero.substr(0, std::min<size_t>(zero.size(), descriptor.length)));
  }
  // Compare before writing: bytes the row already holds change nothing, so the row gets no
  // overlay and the image's lookups stay valid.
  const std::span<const uint8_t> current = row_bytes(row);
  if (std::equal(wanted.begin(), wanted.end(), current.begin() + field_offsets[field])) return;
  std::vector<uint8_t>& target = writable_row(row);
  std::memcpy(target.data() + field_offsets[field], wanted.data(), wanted.size());
}

void Image::write_prepared_field(uint32_t row, const ColumnSlot& slot,
                                 std::span<const uint8_t> bytes) {
  write_prepared_field(row, slot.index, bytes);
}

void Image::write_field(uint32_t row, std::string_view name, std::string_view bytes) {
  write_prepared_field(row, field_index(name), as_bytes(bytes));
}

void Image::write_exact_width_field(uint32_t row, std::string_view column, std::string_view text,
                                    const ColumnSlot* slot) {
  const uint32_t field = slot != nullptr ? slot->index : field_index(column);
  const uint32_t width = schema.fields.at(field).length;
  if (text.size() != width) {
    fail("invalid encoded length for " + std::string(column) +
         ";table=" + module::utf16_to_utf8(path) + ";actual=" + std::to_string(text.size()) +
         ";expected=" + std::to_string(width));
  }
  write_prepared_field(row, field, as_bytes(text));
}

void Image::write_field_text(uint32_t row, std::string_view column, const std::u16string& text,
                             const ColumnSlot* slot) {
  try {
    const uint32_t field = slot != nullptr ? slot->index : field_index(column);
    const database::Field& descriptor = schema.fields.at(field);
    if (is_numeric(descriptor) && (text.empty() || text == u"0")) {
      std::string buffer;
      write_prepared_field(row, field, as_bytes(numeric_zero_text(descriptor, buffer)));
      return;
    }
    write_prepared_field(row, field, as_bytes(encode_field_text(descriptor, text)));
  } catch (const std::exception& failure) {
    fail(std::string(column) + ": " + failure.what());
  }
}

void check_prepared_field_length(const Image& image, std::vector<uint8_t>& buffer,
                                 const ColumnSlot& field, std::span<const uint8_t> bytes) {
  if (bytes.size() != field.width) fail("prepared DBF field length mismatch");
  if (static_cast<uint64_t>(field.offset) + field.width > buffer.size()) {
    fail("DBF row buffer is shorter than the record");
  }
  std::string zero;
  std::span<const uint8_t> wanted = bytes;
  if (field.numeric && all_spaces(bytes)) {
    const database::Field& descriptor = image.schema.fields.at(field.index);
    const std::string_view text = image.numeric_zero_text(descriptor, zero);
    wanted = as_bytes(text.substr(0, std::min<size_t>(text.size(), field.width)));
  }
  std::memcpy(buffer.data() + field.offset, wanted.data(), wanted.size());
}

namespace {

ColumnSlot slot_of(const Image& image, std::string_view name, const ColumnSlot* given) {
  if (given != nullptr) return *given;
  const uint32_t index = image.field_index(name);
  const database::Field& field = image.schema.fields.at(index);
  return ColumnSlot{index, image.field_offsets.at(index), field.length, is_numeric(field), true};
}

}  // namespace

void Image::write_encoded_bytes(std::vector<uint8_t>& buffer, std::string_view name,
                                std::span<const uint8_t> bytes, const ColumnSlot* slot) const {
  const ColumnSlot field = slot_of(*this, name, slot);
  if (bytes.size() != field.width) {
    fail("invalid encoded length for " + std::string(name) +
         ";table=" + module::utf16_to_utf8(path) + ";actual=" + std::to_string(bytes.size()) +
         ";expected=" + std::to_string(field.width));
  }
  check_prepared_field_length(*this, buffer, field, bytes);
}

void Image::write_text_field(std::vector<uint8_t>& buffer, const ColumnSlot& slot,
                             const std::u16string& text) const {
  const database::Field& descriptor = schema.fields.at(slot.index);
  std::string encoded;
  if (is_numeric(descriptor) && (text.empty() || text == u"0")) {
    std::string zero;
    encoded = std::string(numeric_zero_text(descriptor, zero));
  } else if (descriptor.type == 'C' && (text.empty() || text == u"0")) {
    encoded = std::string(text.empty() ? "" : "0");
    encoded.resize(descriptor.length, ' ');
  } else {
    encoded = encode_field_text(descriptor, text);
  }
  check_prepared_field_length(*this, buffer, slot, as_bytes(encoded));
}

void Image::write_named_text_field(std::vector<uint8_t>& buffer, std::string_view name,
                                   const std::u16string& text, const ColumnSlot* slot) const {
  const ColumnSlot field = slot_of(*this, name, slot);
  try {
    write_text_field(buffer, field, text);
  } catch (const std::exception& failure) {
    fail(std::string(name) + ": " + failure.what());
  }
}

std::vector<ChangedRow> Image::changed_rows() {
  std::vector<ChangedRow> changes;
  changes.reserve(overlay.size());
  const uint32_t committed = committed_row_count();
  // A write that only appended rows needs no committed row read.
  if (row_count >= committed && overlay.size() == row_count - committed) {
    for (uint32_t row = committed; row < row_count; ++row) {
      const auto found = overlay.find(row);
      if (found == overlay.end()) break;
      changes.push_back({row, nullptr, found->second.data()});
    }
    if (changes.size() == overlay.size()) return changes;
    changes.clear();
  }
  for (const auto& [row, bytes] : overlay) {
    if (row >= committed) {
      changes.push_back({row, nullptr, bytes.data()});
      continue;
    }
    auto original = committed_rows.find(row);
    if (original == committed_rows.end()) {
      const std::span<const uint8_t> stored = committed_row(row);
      original =
          committed_rows.emplace(row, std::vector<uint8_t>(stored.begin(), stored.end())).first;
    }
    if (original->second == bytes) continue;
    changes.push_back({row, original->second.data(), bytes.data()});
  }
  std::sort(changes.begin(), changes.end(),
            [](const ChangedRow& a, const ChangedRow& b) { return a.row < b.row; });
  return changes;
}

const std::vector<uint32_t>& Image::rows_with_field_value(std::string_view field_name,
                                                          std::string_view value) {
  auto& by_value = rows_by_field_value[std::string(field_name)];
  if (const auto found = by_value.find(std::string(value)); found != by_value.end()) {
    return found->second;
  }
  const uint32_t field = field_index(field_name);
  const uint32_t offset = field_offsets[field];
  const uint32_t width = schema.fields[field].length;
  const auto matches = [&](uint32_t row) {
    const std::span<const uint8_t> bytes = row_bytes(row);
    return bytes[0] != '*' && std::memcmp(bytes.data() + offset, value.data(), width) == 0;
  };
  std::vector<uint32_t> rows;
  // Bytes of another length never equal the field's: no row to read.
  if (value.size() != width) return by_value[std::string(value)] = std::move(rows);
  const std::optional<std::vector<uint32_t>> candidates =
      rows_by_key(field_name, std::string(value), false);
  if (candidates) {
    for (const uint32_t row : *candidates) {
      if (matches(row)) rows.push_back(row);
    }
  } else {
    for (uint32_t row = 0; row < row_count; ++row) {
      if (matches(row)) rows.push_back(row);
    }
  }
  return by_value[std::string(value)] = std::move(rows);
}

std::optional<uint32_t> Image::find_first_row(std::string_view field_name, std::string_view value) {
  const std::vector<uint32_t>& rows = rows_with_field_value(field_name, value);
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

std::vector<uint8_t> Image::field_bytes(uint32_t row, std::string_view field_name, bool committed) {
  const uint32_t field = field_index(field_name);
  const std::span<const uint8_t> bytes = committed ? committed_row(row) : row_bytes(row);
  const auto begin = bytes.begin() + field_offsets[field];
  return {begin, begin + schema.fields[field].length};
}

std::vector<uint8_t> Image::slot_bytes(uint32_t row, const ColumnSlot& slot) {
  const std::span<const uint8_t> bytes = row_bytes(row);
  if (slot.offset > bytes.size() || slot.width > bytes.size() - slot.offset) {
    fail("DBF schema does not match record width");
  }
  return {bytes.begin() + slot.offset, bytes.begin() + slot.offset + slot.width};
}

bool Image::is_row_deleted(uint32_t row, bool committed) {
  return (committed ? committed_row(row) : row_bytes(row))[0] == '*';
}

void Image::mark_row_deleted(uint32_t row) {
  if (row_bytes(row)[0] != '*') reusable_rows.push_back(row);
  writable_row(row)[0] = '*';
  live_rows_scanned = std::min(live_rows_scanned, row);
}

std::optional<uint32_t> Image::first_deleted_row() {
  for (; live_rows_scanned < row_count; ++live_rows_scanned) {
    if (row_bytes(live_rows_scanned)[0] == '*') return live_rows_scanned;
  }
  return std::nullopt;
}

void Image::reuse_deleted_row(uint32_t row) {
  if (row >= row_count || row_bytes(row)[0] != '*') fail("cannot reuse a live DBF row");
  // A row this image deleted is also queued for appends; once live again it must leave the queue.
  const auto pending = reusable_rows.begin() + next_reusable_row;
  reusable_rows.erase(std::remove(pending, reusable_rows.end(), row), reusable_rows.end());
  overlay[row] = blank_row();
  modified = true;
  forget_derived_rows();
}

void Image::mark_rows_deleted_by_docid(std::string_view document_identity) {
  field_index("DOCID");
  const std::vector<uint32_t> rows = rows_with_field_value("DOCID", document_identity);
  for (const uint32_t row : rows) mark_row_deleted(row);
}

std::u16string Image::cdx_path() const {
  const size_t slash = path.find_last_of(u"/\\");
  const size_t dot = path.find_last_of(u'.');
  const bool has_extension =
      dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash);
  return (has_extension ? path.substr(0, dot) : path) + u".CDX";
}

const database::CdxTagMetadata* Image::lookup_tag(std::string_view expression, bool exact) {
  if (!tag_directory_loaded) {
    // A table without an index answers no lookup; its rows are scanned.
    const std::u16string index = cdx_path();
    if (platform::file_info(index)) tag_directory = cached_cdx_tags(index);
    tag_directory_loaded = true;
  }
  for (const database::CdxTagMetadata& tag : tag_directory) {
    if (tag.descending) continue;
    if (!tag.filter_expression.empty() && tag.filter_expression != ".NOT.DELETED()") continue;
    const std::string_view text = tag.key_expression;
    if (text == expression) return &tag;
    if (!exact && text.size() > expression.size() &&
        text.substr(0, expression.size()) == expression && text[expression.size()] == '+') {
      return &tag;
    }
  }
  return nullptr;
}

std::optional<std::vector<uint32_t>> Image::rows_by_key(std::string_view expression,
                                                        const std::string& key, bool exact) {
  std::string cache_key(exact ? "1" : "0");
  cache_key += expression;
  cache_key.push_back('\0');
  cache_key += key;
  if (const auto found = rows_by_key_results.find(cache_key); found != rows_by_key_results.end()) {
    return found->second;
  }
  const database::CdxTagMetadata* tag = lookup_tag(expression, exact);
  if (!tag) return rows_by_key_results[cache_key] = std::nullopt;
  // The committed row count never cuts the scan short.
  const uint32_t limit = std::max<uint32_t>(1, committed_row_count());
  std::vector<uint32_t> rows =
      rows_from_cdx_record_numbers(*this, cached_cdx_scan(cdx_path(), tag->name, key, limit));
  for (const auto& entry : overlay) rows.push_back(entry.first);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows_by_key_results[cache_key] = std::move(rows);
}

std::optional<std::vector<std::vector<uint32_t>>> Image::rows_by_keys(
    std::string_view expression, const std::vector<std::string>& keys, bool exact) {
  const database::CdxTagMetadata* tag = lookup_tag(expression, exact);
  if (!tag) return std::nullopt;
  if (keys.empty()) return std::vector<std::vector<uint32_t>>{};
  const uint32_t limit = std::max<uint32_t>(1, committed_row_count());
  std::vector<std::vector<uint32_t>> rows = rows_from_cdx_record_numbers(
      *this, cached_cdx_batch_scan(cdx_path(), tag->name, keys, limit));
  if (!overlay.empty()) {
    const CdxKeyLayout layout = compile_cdx_key_layout(schema, tag->key_expression);
    std::string row_key;
    for (const auto& [row, bytes] : overlay) {
      build_cdx_key(layout, bytes, row_key);
      if (row_key.size() != tag->key_length) fail("CDX key width mismatch: " + tag->name);
      for (size_t i = 0; i < keys.size(); ++i) {
        if (row_key.compare(0, keys[i].size(), keys[i]) == 0) rows[i].push_back(row);
      }
    }
  }
  for (std::vector<uint32_t>& list : rows) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
  return rows;
}

}  // namespace pelmora77::data::own_document_storage

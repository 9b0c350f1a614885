// Key removals and insertions of one tag for the changed rows of an image.
#include "storage/images/index/cdx_tag_changes.h"

#include <cstring>
#include <optional>
#include <stdexcept>

namespace pelmora77::data {
namespace {

// True when every key byte is a copy of record bytes (no number re-aligned narrower than its
// source) and the parts fill the tag's key exactly: then equal source bytes mean equal keys.
bool is_pure_copy(const CdxKeyLayout& layout, uint16_t key_length) {
  uint64_t width = 0;
  for (const CdxKeyPart& part : layout.parts) {
    if (part.kind == CdxKeyPartKind::right_aligned && part.width < part.count) return false;
    width += static_cast<uint64_t>(part.width);
  }
  return width == key_length;
}

bool same_sources(const CdxKeyLayout& layout, const uint8_t* old_row, const uint8_t* new_row) {
  for (const CdxKeyPart& part : layout.parts) {
    if (part.kind == CdxKeyPartKind::literal || part.count <= 0) continue;
    if (std::memcmp(old_row + part.offset, new_row + part.offset,
                    static_cast<size_t>(part.count)) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

CdxKeyPart locate_dbf_field(const database::Table& schema, std::string_view name) {
  const int32_t index = find_dbf_field(schema, name);
  if (index < 0) throw std::runtime_error("missing DBF field: " + std::string(name));
  CdxKeyPart part;
  part.offset = 1;
  for (int32_t i = 0; i < index; ++i) part.offset += schema.fields[static_cast<size_t>(i)].length;
  part.count = part.width = schema.fields[static_cast<size_t>(index)].length;
  return part;
}

database::CdxTagChanges produce_tag_changes(
    const own_document_storage::Image& image,
    const std::vector<own_document_storage::ChangedRow>& rows,
    const database::CdxTagMetadata& tag) {
  database::CdxTagChanges changes;
  changes.name = tag.name;
  const CdxKeyLayout layout = compile_cdx_key_layout(image.schema, tag.key_expression);
  cdx_filter_admits(tag.filter_expression, ' ');  // refuses a filter it cannot evaluate
  const bool pure_copy = is_pure_copy(layout, tag.key_length);
  const size_t width = image.schema.record_length;
  const auto key_of = [&](const uint8_t* row, uint32_t index) {
    database::CdxLeafEntry entry;
    build_cdx_key_bytes(layout, {row, width}, entry.key);
    if (entry.key.size() != tag.key_length) {
      throw std::runtime_error("CDX key width mismatch: " + tag.name);
    }
    entry.record = index + 1;
    return entry;
  };
  for (const own_document_storage::ChangedRow& row : rows) {
    const bool old_counts =
        row.committed && cdx_filter_admits(tag.filter_expression, row.committed[0]);
    const bool new_counts = cdx_filter_admits(tag.filter_expression, row.current[0]);
    if (old_counts && new_counts && pure_copy && same_sources(layout, row.committed, row.current)) {
      continue;
    }
    std::optional<database::CdxLeafEntry> old_key;
    std::optional<database::CdxLeafEntry> new_key;
    if (old_counts) old_key = key_of(row.committed, row.row);
    if (new_counts) new_key = key_of(row.current, row.row);
    if (old_key && new_key && old_key->key == new_key->key) continue;
    if (old_key) {
      if (changes.removals.empty()) changes.removals.reserve(rows.size());
      changes.removals.push_back(std::move(*old_key));
    }
    if (new_key) {
      if (changes.insertions.empty()) changes.insertions.reserve(rows.size());
      changes.insertions.push_back(std::move(*new_key));
    }
  }
  return changes;
}

}  // namespace pelmora77::data

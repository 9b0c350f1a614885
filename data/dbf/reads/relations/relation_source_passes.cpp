// Row passes of the relations read (see the header).
#include "data/dbf/reads/relations/relation_source_passes.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

#include "data/dbf/provider/provider_lookups.h"
#include "data/dbf/reads/relations/relation_layout_cache.h"
#include "platform/file.h"
#include "storage/dbf/row_selection.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {

namespace {

constexpr const char* kIdentityColumn = "IDDOC";

struct IdentityColumn {
  size_t offset = 0;
  uint16_t width = 0;
};

IdentityColumn identity_column(const database::Table& schema, const std::vector<size_t>& offsets) {
  const auto index = database::find_field_index(schema, kIdentityColumn);
  if (!index) throw std::runtime_error("relation field is unavailable");
  return IdentityColumn{offsets[*index], schema.fields[*index].length};
}

RelationRowView make_view(const uint8_t* record, const database::Table& schema, uint32_t row,
                          const std::vector<size_t>& offsets) {
  return RelationRowView{record, schema.record_length, row, &schema.fields, &offsets};
}

// The indexed rows of the keys, read from the file one run at a time.
void stream_rows(const std::u16string& path, const database::Table& schema,
                 const std::vector<std::string>& keys, const RelationRowVisitor& visitor,
                 RelationReadCounters& counters) {
  const std::filesystem::path file = database::to_fs_path(path);
  std::vector<uint32_t> rows =
      database::read_equality_index(file, schema, kIdentityColumn, keys, false).rows;
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  const std::vector<size_t> offsets = database::dbf_field_offsets(schema.fields);
  database::visit_dbf_rows(
      file, schema, rows,
      [&](uint32_t row, const uint8_t* record, uint32_t) {
        ++counters.source_callbacks;
        visitor(make_view(record, schema, row, offsets));
      },
      true);
}

// The live rows of the image whose IDDOC is a key.
void visit_image_rows(const RelationSourceImage& image, const std::vector<std::string>& keys,
                      const RelationRowVisitor& visitor, RelationReadCounters& counters) {
  const IdentityColumn column = identity_column(image.schema, image.offsets);
  const std::unordered_set<std::string_view> wanted(keys.begin(), keys.end());
  const uint32_t width = image.row_width;
  for (uint32_t row = 0; row < image.row_count; ++row) {
    const uint8_t* record = image.rows() + size_t{row} * width;
    if (record[0] == '*') continue;
    const std::string_view identity(reinterpret_cast<const char*>(record) + column.offset,
                                    column.width);
    if (wanted.count(identity) == 0) continue;
    ++counters.source_callbacks;
    visitor(RelationRowView{record, width, row, &image.schema.fields, &image.offsets});
  }
}

// True when the image certifies that no row can refer to the document.
bool certified_negative(const RelationSourceImage& image, const RelationCertificate& certificate,
                        RelationReadCounters& counters) {
  TableImageProbe probe;
  probe.loaded = true;
  probe.rows = image.rows();
  probe.row_width = image.row_width;
  probe.row_count = image.row_count;
  const std::optional<bool> present =
      image_contains_bytes(probe, reinterpret_cast<const uint8_t*>(certificate.needle.data()),
                           certificate.needle.size());
  if (!present) {
    ++counters.certificate_misses;
    return false;
  }
  counters.certificate_bytes_searched += static_cast<uint32_t>(
      std::min<uint64_t>(uint64_t{probe.row_width} * probe.row_count, UINT32_MAX));
  if (*present) {
    ++counters.certificate_presence_fallbacks;
    return false;
  }
  ++counters.certified_negative_sources;
  counters.certified_negative_rows += image.row_count;
  return true;
}

}  // namespace

RawFieldBytes raw_field_bytes(const RelationRowView& row, uint32_t field_index) {
  if (row.fields == nullptr || row.offsets == nullptr || field_index >= row.fields->size() ||
      field_index >= row.offsets->size()) {
    throw std::runtime_error("relation field outside raw coverage");
  }
  const size_t offset = (*row.offsets)[field_index];
  const uint16_t width = (*row.fields)[field_index].length;
  if (row.record == nullptr || offset + width > row.length) {
    throw std::runtime_error("relation field outside raw coverage");
  }
  return RawFieldBytes{row.record + offset, width};
}

std::shared_ptr<const RelationSourceImage> acquire_relation_source_image(
    DbfStorageGeneration& generation, const std::u16string& path, const database::Table& schema,
    const std::u16string& fingerprint, bool& from_cache) {
  from_cache = false;
  const std::optional<platform::FileInfo> info = platform::file_info(path);
  if (!info || info->size > relation_image_byte_limit || schema.record_length == 0) return nullptr;
  // Every row the file holds (the header's count may claim more), every field in order: the
  // packed rows are then the records themselves.
  const uint64_t body = info->size > schema.header_length ? info->size - schema.header_length : 0;
  const uint32_t rows =
      static_cast<uint32_t>(std::min<uint64_t>(schema.record_count, body / schema.record_length));
  std::vector<uint32_t> fields(schema.fields.size());
  for (uint32_t i = 0; i < fields.size(); ++i) fields[i] = i;
  std::vector<uint32_t> locators(rows);
  for (uint32_t i = 0; i < rows; ++i) locators[i] = i;
  auto snapshot =
      generation.acquire_raw_snapshot(path, schema, fields, locators, fingerprint, from_cache);
  if (!snapshot) return nullptr;
  auto image = std::make_shared<RelationSourceImage>();
  image->snapshot = std::move(snapshot);
  image->schema.version = schema.version;
  image->schema.record_count = schema.record_count;
  image->schema.header_length = schema.header_length;
  image->schema.record_length = schema.record_length;
  image->schema.fields = schema.fields;
  image->offsets = database::dbf_field_offsets(image->schema.fields);
  image->row_count = rows;
  image->row_width = image->snapshot->row_width;
  return image;
}

RelationPassResult read_journal_relation_rows(const std::u16string& path,
                                              const database::Table& schema,
                                              const std::vector<std::string>& keys,
                                              const RelationRowVisitor& visitor,
                                              RelationReadCounters& counters) {
  // The journal holds the candidates' own rows, which must be read whatever their relation
  // cells hold: it is never certified negative, and always read through its index.
  ++counters.streaming_sources;
  stream_rows(path, schema, keys, visitor, counters);
  return RelationPassResult{};
}

RelationPassResult read_relation_source_rows(const RelationSourceRequest& request,
                                             const RelationRowVisitor& visitor,
                                             RelationReadCounters& counters) {
  RelationPassResult result;
  std::shared_ptr<const RelationSourceImage> image;
  if (request.generation != nullptr && !request.fingerprint.empty()) {
    bool from_cache = false;
    try {
      image = acquire_relation_source_image(*request.generation, request.path, *request.schema,
                                            request.fingerprint, from_cache);
    } catch (const RawSnapshotOvertaken&) {
      // The storage moved while the table was loaded: its rows are read from the file, and the
      // read view check after the read reports the move.
    }
    if (image) ++(from_cache ? counters.cached_sources : counters.loaded_sources);
  }
  if (!image) {
    ++counters.streaming_sources;
    if (request.certificate.enabled) ++counters.certificate_misses;
    stream_rows(request.path, *request.schema, request.keys, visitor, counters);
    return result;
  }
  if (request.certificate.enabled && certified_negative(*image, request.certificate, counters)) {
    result.certified_negative = true;
    return result;
  }
  visit_image_rows(*image, request.keys, visitor, counters);
  return result;
}

}  // namespace pelmora77::data

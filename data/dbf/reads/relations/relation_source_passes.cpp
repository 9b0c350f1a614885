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
  const uint32_t width = image.schema.record_length;
  for (uint32_t row = 0; row < image.row_count; ++row) {
    const uint8_t* record = image.rows() + size_t{row} * width;
    if (record[0] == '*') continue;
    const std::string_view identity(reinterpret_cast<const char*>(record) + column.offset,
                                    column.width);
    if (wanted.count(identity) == 0) continue;
    ++counters.source_callbacks;
    visitor(make_view(record, image.schema, row, image.offsets));
  }
}

// True when the image certifies that no row can refer to the document.
bool certified_negative(const RelationSourceImage& image, const RelationCertificate& certificate,
                        RelationReadCounters& counters) {
  TableImageProbe probe;
  probe.loaded = true;
  probe.rows = image.rows();
  probe.row_width = image.schema.record_length;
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

// Whether an image of the table taken earlier still shows the file as it is.
bool image_is_current(const RelationSourceImage& image, const std::u16string& generation) {
  if (image.generation != generation) return false;
  const std::optional<platform::FileInfo> info = platform::file_info(image.path);
  return info && info->size == image.file_size && info->write_time == image.write_time;
}

// The plan located its columns in `planned`; an image of another layout cannot serve it.
bool dbf_layout_differs(const database::Table& image, const database::Table& planned) {
  return image.record_length != planned.record_length ||
         dbf_layout_signature(image.fields) != dbf_layout_signature(planned.fields);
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

std::shared_ptr<RelationSourceImage> load_relation_source_image(const std::u16string& path,
                                                                const std::u16string& generation) {
  const std::optional<platform::FileInfo> before = platform::file_info(path);
  if (!before || before->size > relation_image_byte_limit) return nullptr;
  auto image = std::make_shared<RelationSourceImage>();
  if (!image->reservation.try_reserve(before->size)) return nullptr;
  database::DbfFileImage file = database::read_dbf_file_image(database::to_fs_path(path));
  const std::optional<platform::FileInfo> after = platform::file_info(path);
  image->path = path;
  // A file that changed while it was read is used once and never kept.
  const bool stable = after && after->size == before->size &&
                      after->write_time == before->write_time && file.bytes.size() == before->size;
  image->generation = stable ? generation : std::u16string();
  image->file_size = before->size;
  image->write_time = before->write_time;
  image->schema = std::move(file.table);
  image->offsets = database::dbf_field_offsets(image->schema.fields);
  image->bytes = std::move(file.bytes);
  image->row_count = file.usable_records;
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
  if (request.cached && image_is_current(*request.cached, request.generation)) {
    image = request.cached;
    ++counters.cached_sources;
  } else if (auto loaded = load_relation_source_image(request.path, request.generation)) {
    image = loaded;
    if (!loaded->generation.empty()) result.loaded = loaded;
    ++counters.loaded_sources;
  }
  if (!image) {
    ++counters.streaming_sources;
    if (request.certificate.enabled) ++counters.certificate_misses;
    stream_rows(request.path, *request.schema, request.keys, visitor, counters);
    return result;
  }
  if (dbf_layout_differs(image->schema, *request.schema)) {
    throw std::runtime_error("relation locator identity changed");
  }
  if (request.certificate.enabled && certified_negative(*image, request.certificate, counters)) {
    result.certified_negative = true;
    return result;
  }
  visit_image_rows(*image, request.keys, visitor, counters);
  return result;
}

}  // namespace pelmora77::data

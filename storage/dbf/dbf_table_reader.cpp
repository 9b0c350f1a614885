// Reading DBF tables: header and descriptors, then whole, predicate and page reads of records.
// The header is trusted only within the file: lengths are checked against the file size, the
// number of records is clamped to the whole records present, and every field is checked to lie
// inside the record before its bytes are used.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "core/telemetry/provider_telemetry_counters.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "storage/dbf/buffered_file_reader.h"
#include "storage/dbf/dbf_read_timer.h"
#include "storage/dbf/dbf_table_internal.h"
#include "storage/dbf/dbf_text.h"
#include "storage/dbf/equality_index_internal.h"
#include "storage/dbf/file_system_failure.h"

namespace pelmora77::database {
namespace {

using data::count_provider;
using data::ProviderTelemetryCounters;

constexpr size_t kHeaderSize = 32;
constexpr size_t kDescriptorSize = 32;

uint16_t header_u16(const std::vector<uint8_t>& header, size_t at) {
  require(at + 2 <= header.size(), "truncated DBF header");
  return static_cast<uint16_t>(header[at] | (header[at + 1] << 8));
}

// The descriptors and their terminator must lie inside the stated header length (`length`, at
// most the bytes given): a header length cut short would drop fields silently and every record
// would be read misaligned.
std::vector<Field> read_descriptors(const std::vector<uint8_t>& header, size_t length) {
  std::vector<Field> fields;
  size_t at = kHeaderSize;
  for (; at + kDescriptorSize + 1 <= length && header[at] != 0x0D; at += kDescriptorSize) {
    Field field;
    const char* name = reinterpret_cast<const char*>(&header[at]);
    field.name.assign(name, strnlen(name, 11));
    if (field.name.empty()) field.name = "FIELD" + std::to_string(fields.size() + 1);
    field.type = static_cast<char>(header[at + 11]);
    if (field.type == 'C') {
      field.length = header_u16(header, at + 16);
      field.decimals = 0;
    } else {
      field.length = header[at + 16];
      field.decimals = header[at + 17];
    }
    require(field.length != 0, "invalid DBF field length");
    fields.push_back(std::move(field));
  }
  require(at < length && header[at] == 0x0D, "invalid DBF header length");
  return fields;
}

bool baseline_read_mode() {
  const auto mode = platform::get_environment_variable(u"PELMORA77_DBF_READ_MODE");
  // Values of 16 or more characters do not fit the switch's buffer and count as unset.
  return mode && mode->size() < 16 && *mode == u"baseline";
}

bool name_in(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& candidate : names) {
    if (equals_ignore_case(candidate, name)) return true;
  }
  return false;
}

struct Predicate {
  size_t offset = 0;
  size_t width = 0;
  bool character = false;
  std::string name;
};

Predicate resolve_predicate(const std::vector<Field>& fields, const std::string* field_name,
                            const std::string* value) {
  Predicate predicate;
  bool found = false;
  size_t offset = 1;
  for (const Field& field : fields) {
    if (field_name != nullptr && equals_ignore_case(field.name, *field_name)) {
      predicate = {offset, field.length, field.type == 'C', field.name};
      found = true;
      break;
    }
    offset += field.length;
  }
  require(found && predicate.width != 0 && value != nullptr, "DBF predicate field is absent");
  return predicate;
}

bool predicate_matches(const uint8_t* record, size_t record_length, const Predicate& predicate,
                       const std::string& value, bool exact) {
  require(predicate.offset + predicate.width <= record_length, "DBF field exceeds record");
  const std::string bytes(reinterpret_cast<const char*>(record + predicate.offset),
                          predicate.width);
  if (exact) return bytes == value;
  return trim_ascii_spaces(bytes) == trim_ascii_spaces(value);
}

// Decides per field of the file whether the projection keeps it.
std::vector<bool> keep_flags(const std::vector<Field>& fields,
                             const std::vector<std::string>* projection) {
  std::vector<bool> keep(fields.size(), true);
  if (projection == nullptr) return keep;
  for (size_t i = 0; i < fields.size(); ++i) keep[i] = name_in(*projection, fields[i].name);
  return keep;
}

class RowBuilder {
 public:
  RowBuilder(const std::vector<Field>& all_fields, const std::vector<std::string>* projection,
             bool baseline)
      : fields_(all_fields),
        projection_(projection),
        baseline_(baseline),
        keep_(keep_flags(all_fields, projection)) {
    auto layout = std::make_shared<RowLayout>();
    uint32_t at = 0;
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (!keep_[i]) continue;
      layout->fields.push_back(fields_[i]);
      layout->offsets.push_back(at);
      at += fields_[i].length;
    }
    layout->byte_length = at;
    layout_ = std::move(layout);
  }

  bool kept(size_t index, const std::string& name) const {
    if (!baseline_ || projection_ == nullptr) return keep_[index];
    return name_in(*projection_, name);
  }

  // The row keeps the bytes of its kept fields; values decode when asked for.
  Row build(const uint8_t* record, size_t record_length) const {
    Row row;
    row.deleted = record[0] == '*';
    row.values = RowValues(layout_);
    size_t offset = 1;
    size_t at = 0;
    for (size_t i = 0; i < fields_.size(); ++i) {
      const Field& field = fields_[i];
      require(offset + field.length <= record_length, "DBF field exceeds record");
      if (kept(i, field.name)) {
        std::memcpy(row.values.bytes() + at, record + offset, field.length);
        at += field.length;
      }
      offset += field.length;
    }
    count_provider(&ProviderTelemetryCounters::decoded_rows);
    return row;
  }

  std::vector<Field> kept_fields() const { return layout_->fields; }

 private:
  const std::vector<Field>& fields_;
  const std::vector<std::string>* projection_;
  bool baseline_;
  std::vector<bool> keep_;
  std::shared_ptr<const RowLayout> layout_;
};

struct OpenedTable {
  platform::ReadOnlyFile file;
  uint64_t size = 0;
  Table table;
};

OpenedTable open_table(const std::filesystem::path& path) {
  const std::string shown = path_message_text(path);
  platform::PathInfo info;
  if (!platform::path_info(path.u16string(), &info)) throw_file_system_failure("status", path);
  require(info.kind == platform::PathKind::file, "DBF is not a regular file: ", shown);
  OpenedTable opened;
  require(opened.file.open(path.u16string()), "cannot open DBF: ", shown);
  count_provider(&ProviderTelemetryCounters::opens);
  count_provider(&ProviderTelemetryCounters::seeks);
  const auto size = opened.file.size();
  require(size.has_value(), "cannot open DBF: ", shown);
  opened.size = *size;
  require(opened.size >= kHeaderSize + 1, "DBF is truncated: ", shown);

  std::vector<uint8_t> header(kHeaderSize);
  count_provider(&ProviderTelemetryCounters::seeks);
  count_provider(&ProviderTelemetryCounters::read_bytes, kHeaderSize);
  const auto got = opened.file.read_at(0, header.data(), header.size());
  require(got && *got == kHeaderSize, "cannot read DBF header: ", shown);
  const uint16_t header_length = header_u16(header, 8);
  require(header_length >= kHeaderSize + 1 && header_length <= opened.size,
          "invalid DBF header length");

  header.resize(header_length);
  count_provider(&ProviderTelemetryCounters::seeks);
  count_provider(&ProviderTelemetryCounters::read_bytes, header_length);
  const auto whole = opened.file.read_at(0, header.data(), header.size());
  require(whole && *whole == header_length, "cannot read DBF: ", shown);

  opened.table = parse_dbf_header(header);
  opened.table.path = path;
  opened.table.name = path_message_text(path.stem());
  return opened;
}

}  // namespace

Table parse_dbf_header(const std::vector<uint8_t>& header) {
  require(header.size() >= kHeaderSize, "truncated DBF header");
  const uint16_t header_length = header_u16(header, 8);
  require(header_length >= kHeaderSize + 1 && header_length <= header.size(),
          "invalid DBF header length");
  Table table;
  table.version = header[0];
  table.record_count = static_cast<uint32_t>(header[4] | (header[5] << 8) | (header[6] << 16) |
                                             (static_cast<uint32_t>(header[7]) << 24));
  table.header_length = header_length;
  table.record_length = header_u16(header, 10);
  require(table.record_length != 0, "invalid DBF record length");
  table.fields = read_descriptors(header, header_length);
  require(!table.fields.empty() || table.record_length == 1, "DBF has no fields");
  return table;
}

bool equals_ignore_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    if (lower(x) != lower(y)) return false;
  }
  return true;
}

std::optional<uint32_t> find_field_index(const Table& table, const std::string& name) {
  for (size_t i = 0; i < table.fields.size(); ++i) {
    if (equals_ignore_case(table.fields[i].name, name)) return static_cast<uint32_t>(i);
  }
  return std::nullopt;
}

void require(bool condition, const char* message, const std::string& detail) {
  if (!condition) throw std::runtime_error(std::string(message) + detail);
}

uint32_t usable_record_count(uint64_t file_size, uint16_t header_length, uint16_t record_length,
                             uint32_t header_record_count) {
  if (record_length == 0 || file_size < header_length) return 0;
  const uint64_t whole = (file_size - header_length) / record_length;
  return static_cast<uint32_t>(std::min<uint64_t>(whole, header_record_count));
}

std::string path_message_text(const std::filesystem::path& path) {
  try {
    return path.string();
  } catch (...) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  }
}

Table read_dbf_table(const std::filesystem::path& path, bool read_rows,
                     const std::vector<std::string>* projection, const std::string* predicate_field,
                     const std::string* predicate_value, bool exact,
                     std::optional<uint32_t> first_record, std::optional<uint32_t> limit,
                     uint32_t* total_out, uint32_t* scanned_out,
                     std::vector<uint32_t>* record_numbers_out) {
  DbfReadTimer timer;
  OpenedTable opened = open_table(path);
  Table& table = opened.table;
  if (!read_rows) return std::move(table);

  const std::string shown = path_message_text(path);
  const bool baseline = baseline_read_mode();
  const bool has_predicate = predicate_field != nullptr || predicate_value != nullptr;
  Predicate predicate;
  if (has_predicate) predicate = resolve_predicate(table.fields, predicate_field, predicate_value);

  const std::vector<Field> all_fields = table.fields;
  const RowBuilder builder(all_fields, projection, baseline);
  table.fields = builder.kept_fields();

  const uint32_t count = usable_record_count(opened.size, table.header_length, table.record_length,
                                             table.record_count);
  std::vector<uint32_t> candidates;
  if (has_predicate) {
    candidates = equality_candidates(
        path, predicate.name, *predicate_value, opened.size, table.header_length,
        table.record_length, count, static_cast<uint32_t>(predicate.offset),
        static_cast<uint32_t>(predicate.width), exact, predicate.character);
  }
  const bool paged = first_record.has_value();
  if (limit && paged) {
    table.rows.reserve(std::min(*limit, count));
  } else {
    table.rows.reserve(has_predicate ? candidates.size() : count);
  }

  const uint32_t start = paged ? std::min(*first_record, count) : 0;
  const size_t record_length = table.record_length;
  std::vector<uint8_t> record(record_length);
  BufferedFileReader reader(opened.file);
  if (!has_predicate) {
    count_provider(&ProviderTelemetryCounters::seeks);
    reader.seek(table.header_length + static_cast<uint64_t>(start) * record_length);
  }
  uint32_t scanned = 0;
  const size_t visits = has_predicate ? candidates.size() : count - start;
  for (size_t i = 0; i < visits; ++i) {
    if (paged && limit && table.rows.size() >= *limit) break;
    const uint32_t number = has_predicate ? candidates[i] : start + static_cast<uint32_t>(i);
    if (has_predicate) {
      count_provider(&ProviderTelemetryCounters::seeks);
      reader.seek(table.header_length + static_cast<uint64_t>(number) * record_length);
    }
    count_provider(&ProviderTelemetryCounters::read_bytes, record_length);
    require(reader.read(record.data(), record_length) == record_length,
            "cannot read DBF record: ", shown);
    ++scanned;
    if (has_predicate &&
        !predicate_matches(record.data(), record_length, predicate, *predicate_value, exact)) {
      continue;
    }
    if (paged && record[0] == '*') continue;
    table.rows.push_back(builder.build(record.data(), record_length));
    if (record_numbers_out != nullptr) record_numbers_out->push_back(number);
  }
  if (scanned_out != nullptr) *scanned_out = scanned;
  if (total_out != nullptr) {
    *total_out = paged ? count : static_cast<uint32_t>(table.rows.size());
  }
  return std::move(table);
}

DbfFileImage read_dbf_file_image(const std::filesystem::path& path, const char* raw_read_failure) {
  OpenedTable opened = open_table(path);
  const Table& table = opened.table;
  size_t used = 1;
  for (const Field& field : table.fields) used += field.length;
  // A record longer than its fields is read as the table reader reads it; a writer that must
  // fill the record exactly checks that itself.
  require(used <= table.record_length, "DBF field exceeds record");
  require(opened.size <= SIZE_MAX, "DBF is too large: ", path_message_text(path));

  DbfFileImage image;
  image.bytes.resize(static_cast<size_t>(opened.size));
  count_provider(&ProviderTelemetryCounters::seeks);
  count_provider(&ProviderTelemetryCounters::read_bytes, image.bytes.size());
  const auto got = opened.file.read_at(0, image.bytes.data(), image.bytes.size());
  if (raw_read_failure != nullptr) require(got && *got == image.bytes.size(), raw_read_failure);
  require(got && *got == image.bytes.size(), "cannot read DBF: ", path_message_text(path));
  image.usable_records = usable_record_count(opened.size, table.header_length, table.record_length,
                                             table.record_count);
  image.table = std::move(opened.table);
  return image;
}

size_t dbf_record_offset(const DbfFileImage& image, uint32_t index) {
  require(index < image.usable_records, "DBF record index is out of range");
  return image.table.header_length + size_t{image.table.record_length} * index;
}

Table read_table(const std::filesystem::path& path, bool read_rows) {
  return read_dbf_table(path, read_rows);
}

Table read_table_projected(const std::filesystem::path& path,
                           const std::vector<std::string>& projection) {
  return read_dbf_table(path, true, &projection);
}

Table read_table_where(const std::filesystem::path& path,
                       const std::vector<std::string>& projection, const std::string& field,
                       const std::string& value) {
  return read_dbf_table(path, true, &projection, &field, &value);
}

Table read_table_where_exact(const std::filesystem::path& path,
                             const std::vector<std::string>& projection, const std::string& field,
                             const std::string& value) {
  return read_dbf_table(path, true, &projection, &field, &value, true);
}

TableSelection select_table_where_exact(const std::filesystem::path& path,
                                        const std::vector<std::string>& projection,
                                        const std::string& field, const std::string& value) {
  TableSelection selection;
  selection.table =
      read_dbf_table(path, true, &projection, &field, &value, true, std::nullopt, std::nullopt,
                     nullptr, &selection.scanned, &selection.record_numbers);
  selection.table.path.clear();
  return selection;
}

TablePage read_table_page(const std::filesystem::path& path,
                          const std::vector<std::string>& projection, uint32_t first_record,
                          uint32_t limit) {
  TablePage page;
  page.table = read_dbf_table(path, true, &projection, nullptr, nullptr, false, first_record, limit,
                              &page.total, &page.scanned, &page.record_numbers);
  return page;
}

}  // namespace pelmora77::database

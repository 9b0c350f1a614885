// New rows of fixture catalogs (see the header).
#include "data/dbf/values/fixture_records.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "core/text/text.h"
#include "data/dbf/bindings/logical_field_routes.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/values/field_value_text.h"
#include "platform/file_system.h"
#include "storage/dbf/dbf_field_text.h"
#include "storage/dbf/dbf_table.h"

namespace pelmora77::data {

namespace {

constexpr uint8_t kEndOfFile = 0x1A;

std::string fixture_trim_spaces(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool is_digits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string narrow(const std::u16string& text) { return utf16_to_utf8(text); }

}  // namespace

bool table_has_index_file(const std::u16string& dbf_path) {
  const size_t slash = dbf_path.find_last_of(u"/\\");
  const std::u16string folder =
      slash == std::u16string::npos ? u"." : dbf_path.substr(0, slash == 0 ? 1 : slash);
  const std::u16string file = slash == std::u16string::npos ? dbf_path : dbf_path.substr(slash + 1);
  const size_t dot = file.find_last_of(u'.');
  const std::u16string wanted = to_upper_wide(file.substr(0, dot) + u".CDX");
  std::vector<std::u16string> names;
  if (!platform::list_folder_names(folder, &names)) return true;
  return std::any_of(names.begin(), names.end(),
                     [&](const std::u16string& name) { return to_upper_wide(name) == wanted; });
}

std::u16string allocate_fixture_id(const database::Table& table, int32_t id_field_index) {
  if (id_field_index < 0 || static_cast<size_t>(id_field_index) >= table.fields.size()) {
    throw std::runtime_error("fixture catalog has no ID field");
  }
  const database::Field& field = table.fields[static_cast<size_t>(id_field_index)];
  if (field.type != 'C' && field.type != 'c') {
    throw std::runtime_error("fixture ID is not a character field");
  }
  uint64_t largest = 0;
  for (const database::Row& row : table.rows) {
    const std::string id =
        fixture_trim_spaces(row.values.at(static_cast<size_t>(id_field_index)).raw);
    if (!is_digits(id)) throw std::runtime_error("fixture ID allocator requires numeric IDs");
    largest = std::max<uint64_t>(largest, std::stoull(id));
  }
  if (largest == UINT64_MAX) throw std::runtime_error("fixture ID range exhausted");
  const std::string next = std::to_string(largest + 1);
  if (next.size() > field.length) throw std::runtime_error("fixture ID width exhausted");
  return std::u16string(next.begin(), next.end());
}

void write_fixture_field(const database::Table& schema, std::vector<uint8_t>& row,
                         const std::string& field_name, const std::string& text) {
  const std::optional<uint32_t> index = database::find_field_index(schema, field_name);
  if (!index) throw std::runtime_error("field unavailable for fixture create");
  const database::Field& field = schema.fields[*index];
  const size_t offset = database::dbf_field_offsets(schema.fields)[*index];
  const std::string bytes = encode_field_text(field, text);
  if (offset + bytes.size() > row.size()) throw std::runtime_error("DBF field exceeds record");
  std::copy(bytes.begin(), bytes.end(), row.begin() + static_cast<ptrdiff_t>(offset));
}

void append_fixture_row(const FixtureRowContext& context, const database::Table& schema,
                        std::vector<uint8_t>& file) {
  const uint64_t data_end = uint64_t{schema.header_length} +
                            uint64_t{schema.record_count} * uint64_t{schema.record_length};
  const bool ends_there = file.size() == data_end;
  if (!ends_there && (file.size() < data_end || file[data_end] != kEndOfFile)) {
    throw std::runtime_error("fixture DBF has unsupported trailing data");
  }
  if (file.size() < 8) throw std::runtime_error("truncated DBF header");
  if (schema.record_count == UINT32_MAX) {
    throw std::runtime_error("fixture DBF record count exhausted");
  }

  std::vector<uint8_t> row(schema.record_length, ' ');
  write_fixture_field(schema, row, "ID", narrow(context.id));
  for (const FixtureFieldValue& entry : context.fields) {
    LogicalFieldRoute route;
    std::u16string error;
    const bool resolved = resolve_logical_field_route(
        schema.fields, entry.field, context.object_kind_code, context.object_identity,
        context.model, context.bindings, &route, &error);
    if (!resolved || route.not_stored || route.outside_row || route.column.empty()) {
      throw std::runtime_error("logical fixture create field is unavailable");
    }
    if (route.column == u"ID" || route.column == u"IDDOC") {
      throw std::runtime_error("storage identity is immutable");
    }
    const std::optional<std::string> text = value_to_field_text(entry.value);
    if (!text) throw std::runtime_error("typed value has no DBF serialization");
    write_fixture_field(schema, row, narrow(route.column), *text);
  }

  file.insert(file.begin() + static_cast<ptrdiff_t>(data_end), row.begin(), row.end());
  const uint32_t count = schema.record_count + 1;
  for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<uint8_t>(count >> (8 * i));
}

}  // namespace pelmora77::data

#include "tests/support/dbf_builder.h"

#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace pelmora77::test {

namespace {

void put_u16(std::string& bytes, size_t at, uint32_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void put_u32(std::string& bytes, size_t at, uint32_t value) {
  put_u16(bytes, at, value & 0xFFFF);
  put_u16(bytes, at + 2, value >> 16);
}

std::string padded(const DbfFieldSpec& field, const std::string& value) {
  if (value.size() > field.length) throw std::invalid_argument("DBF test value too long");
  const std::string fill(field.length - value.size(), ' ');
  return field.type == 'C' || field.type == 'L' || field.type == 'D' ? value + fill : fill + value;
}

}  // namespace

std::string build_dbf(const DbfSpec& spec) {
  const size_t header_length = 32 + 32 * spec.fields.size() + 1;
  size_t record_length = 1;
  for (const DbfFieldSpec& field : spec.fields) record_length += field.length;
  std::string bytes(header_length, '\0');
  bytes[0] = static_cast<char>(spec.version);
  bytes[1] = 124;  // 2024-01-31
  bytes[2] = 1;
  bytes[3] = 31;
  put_u32(bytes, 4, static_cast<uint32_t>(spec.rows.size()));
  put_u16(bytes, 8, static_cast<uint32_t>(header_length));
  put_u16(bytes, 10, static_cast<uint32_t>(record_length));
  bytes[29] = static_cast<char>(spec.code_page_mark);
  size_t at = 32;
  for (const DbfFieldSpec& field : spec.fields) {
    if (field.name.size() > 11) throw std::invalid_argument("DBF test field name too long");
    bytes.replace(at, field.name.size(), field.name);
    bytes[at + 11] = field.type;
    if (field.type == 'C') {
      put_u16(bytes, at + 16, field.length);
    } else {
      bytes[at + 16] = static_cast<char>(field.length);
      bytes[at + 17] = static_cast<char>(field.decimals);
    }
    at += 32;
  }
  bytes[at] = 0x0D;
  for (const DbfRowSpec& row : spec.rows) {
    if (row.values.size() != spec.fields.size()) {
      throw std::invalid_argument("DBF test row has the wrong number of values");
    }
    bytes.push_back(row.deleted ? '*' : ' ');
    for (size_t i = 0; i < spec.fields.size(); ++i) bytes += padded(spec.fields[i], row.values[i]);
  }
  bytes.push_back(0x1A);
  return bytes;
}

void write_dbf(const std::filesystem::path& path, const DbfSpec& spec) {
  write_file(path, build_dbf(spec));
}

}  // namespace pelmora77::test

#include "storage/dbf_record_file.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pelmora77::database {

namespace {

constexpr size_t kHeaderSize = 32;
constexpr size_t kDescriptorSize = 32;
constexpr uint8_t kDescriptorEnd = 0x0D;

uint16_t u16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) |
         (uint32_t{b[at + 3]} << 24);
}

}  // namespace

DbfLayout parse_dbf_layout(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < kHeaderSize + 1) throw std::runtime_error("DBF header is truncated");
  DbfLayout layout;
  layout.file_size = bytes.size();
  const uint32_t declared = u32(bytes, 4);
  layout.header_length = u16(bytes, 8);
  layout.record_length = u16(bytes, 10);
  if (layout.header_length < kHeaderSize + 1 || layout.header_length > bytes.size()) {
    throw std::runtime_error("DBF header length is invalid");
  }
  uint32_t used = 1;
  for (size_t at = kHeaderSize; at < layout.header_length && bytes[at] != kDescriptorEnd;
       at += kDescriptorSize) {
    if (at + kDescriptorSize > layout.header_length) {
      throw std::runtime_error("DBF field descriptors are truncated");
    }
    Field field;
    size_t name_end = at;
    while (name_end < at + 11 && bytes[name_end] != 0) ++name_end;
    field.name.assign(bytes.begin() + static_cast<ptrdiff_t>(at),
                      bytes.begin() + static_cast<ptrdiff_t>(name_end));
    field.type = static_cast<char>(bytes[at + 11]);
    field.length = bytes[at + 16];
    field.decimals = bytes[at + 17];
    if (field.type == 'C') field.length = u16(bytes, at + 16);
    if (field.length == 0) throw std::runtime_error("DBF field length is zero");
    used += field.length;
    layout.fields.push_back(std::move(field));
  }
  if (layout.fields.empty()) throw std::runtime_error("DBF has no fields");
  if (used != layout.record_length) throw std::runtime_error("DBF record length mismatch");
  const uint64_t whole = (bytes.size() - layout.header_length) / layout.record_length;
  layout.record_count = static_cast<uint32_t>(std::min<uint64_t>(declared, whole));
  return layout;
}

std::vector<uint8_t> read_dbf_file_bytes(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary | std::ios::in);
  if (!stream.is_open()) throw std::runtime_error("cannot open DBF: " + path.string());
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(stream)),
                             std::istreambuf_iterator<char>());
  if (stream.bad()) throw std::runtime_error("cannot read DBF: " + path.string());
  return bytes;
}

std::vector<uint8_t> dbf_record_bytes(const std::vector<uint8_t>& file, const DbfLayout& layout,
                                      uint32_t index) {
  if (index >= layout.record_count) throw std::runtime_error("DBF record index is out of range");
  const uint64_t offset = layout.header_length + uint64_t{layout.record_length} * index;
  if (offset + layout.record_length > file.size()) throw std::runtime_error("truncated DBF record");
  const auto begin = file.begin() + static_cast<ptrdiff_t>(offset);
  return std::vector<uint8_t>(begin, begin + layout.record_length);
}

}  // namespace pelmora77::database

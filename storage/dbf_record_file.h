// A small checked reader of one DBF file's layout and of chosen records, for the record
// updater and the 1SBLOB chain reader: the header (record count, header and record lengths),
// the field descriptors and the raw bytes of given records. Every size and offset is checked
// against the file before use; damage gives std::runtime_error, never a read outside the file.
//
// Interim: the table reader (read_table, read_table_with_stats) takes over this job; until it
// is in place these two callers use this reader.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "storage/dbf_field.h"

namespace pelmora77::database {

struct DbfLayout {
  uint64_t file_size = 0;
  uint32_t record_count = 0;  // whole records present in the file (never above the header's)
  uint16_t header_length = 0;
  uint16_t record_length = 0;
  std::vector<Field> fields;
};

// Layout of the file's bytes: the header, the descriptors and the whole records that fit.
DbfLayout parse_dbf_layout(const std::vector<uint8_t>& bytes);

// The whole file, read with sharing for other readers and writers.
std::vector<uint8_t> read_dbf_file_bytes(const std::filesystem::path& path);

// The bytes of the record (deletion flag first) at a zero-based index below record_count.
std::vector<uint8_t> dbf_record_bytes(const std::vector<uint8_t>& file, const DbfLayout& layout,
                                      uint32_t index);

}  // namespace pelmora77::database

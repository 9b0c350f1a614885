// The DBF table reader: opens a table file of the information base, checks its header and field
// descriptors, and reads its records (all of them, those whose field equals a value, or one page
// of live records) into a plain `Table` value, optionally keeping only some fields. Files are
// opened sharing reading and writing with other processes and no lock is taken, so a writer
// elsewhere may change the file meanwhile; callers that need a stable view check file
// identities (ib_files.h). Damaged files fail with std::runtime_error, never by reading outside
// the file or the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "storage/dbf/dbf_field.h"

namespace pelmora77::database {

struct Table {
  std::filesystem::path path;
  std::string name;  // the file name without its last extension
  uint8_t version = 0;
  uint32_t record_count = 0;  // as stored in the header, not clamped to the file
  uint16_t header_length = 0;
  uint16_t record_length = 0;
  std::vector<Field> fields;
  std::vector<Row> rows;
};

struct TableSelection {
  Table table;
  std::vector<uint32_t> record_numbers;  // zero-based, parallel to table.rows
  uint32_t scanned = 0;
};

struct TablePage {
  Table table;
  std::vector<uint32_t> record_numbers;
  uint32_t total = 0;
  uint32_t scanned = 0;
};

Table read_dbf_table(const std::filesystem::path& path, bool read_rows = false,
                     const std::vector<std::string>* projection = nullptr,
                     const std::string* predicate_field = nullptr,
                     const std::string* predicate_value = nullptr, bool exact = false,
                     std::optional<uint32_t> first_record = std::nullopt,
                     std::optional<uint32_t> limit = std::nullopt, uint32_t* total_out = nullptr,
                     uint32_t* scanned_out = nullptr,
                     std::vector<uint32_t>* record_numbers_out = nullptr);

Table read_table(const std::filesystem::path& path, bool read_rows);
Table read_table_projected(const std::filesystem::path& path,
                           const std::vector<std::string>& projection);
Table read_table_where(const std::filesystem::path& path,
                       const std::vector<std::string>& projection, const std::string& field,
                       const std::string& value);
Table read_table_where_exact(const std::filesystem::path& path,
                             const std::vector<std::string>& projection, const std::string& field,
                             const std::string& value);
TableSelection select_table_where_exact(const std::filesystem::path& path,
                                        const std::vector<std::string>& projection,
                                        const std::string& field, const std::string& value);
TablePage read_table_page(const std::filesystem::path& path,
                          const std::vector<std::string>& projection, uint32_t first_record,
                          uint32_t limit);

// A table's layout with every byte of its file, for a writer that rewrites the file exactly
// (header, other records and end-of-file mark kept as they are). Beyond the checks of
// read_table, the fields must lie inside the record ("DBF field exceeds record"); a record
// longer than its fields is accepted, as the table reader accepts it.
struct DbfFileImage {
  Table table;                  // layout only, no rows
  uint32_t usable_records = 0;  // usable_record_count of the file
  std::vector<uint8_t> bytes;
};

// raw_read_failure: the message when the bytes after a sound header cannot be read; by default
// "cannot read DBF: " and the path.
DbfFileImage read_dbf_file_image(const std::filesystem::path& path,
                                 const char* raw_read_failure = nullptr);

// The offset of the record (deletion flag first) at a zero-based index in the image; throws
// "DBF record index is out of range" at or above usable_records.
size_t dbf_record_offset(const DbfFileImage& image, uint32_t index);

// The layout stated by a table's header bytes (version, record count and length, header length,
// fields; no path, name or rows), for a caller that read the header by other means, such as
// through a transaction's locked handle. The bytes must hold the whole stated header. Throws
// "truncated DBF header", "invalid DBF header length", "invalid DBF record length", "invalid
// DBF field length" and "DBF has no fields".
Table parse_dbf_header(const std::vector<uint8_t>& header);

// The index of the field of this name, letters compared case-insensitively.
std::optional<uint32_t> find_field_index(const Table& table, const std::string& name);

}  // namespace pelmora77::database

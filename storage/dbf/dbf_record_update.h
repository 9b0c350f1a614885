// Changes named fields of one record of a DBF table directly in its file, never leaving a
// half-written table: a complete new image is built in memory, written to a temporary file
// beside the table and flushed to the disk, the table is proved unchanged since it was read,
// and the temporary file replaces it in one durable move; the record is then read back.
//
// Only the table file changes: the table's index (CDX) files are not touched, so a caller that
// changes an indexed field must keep the index in step itself. The header (record count, date
// of last update), the deletion flag and every other record stay byte for byte as they were;
// blank numeric fields of the changed record become formatted zeros.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pelmora77::database {

struct DbfFieldUpdate {
  std::string field;  // matched ignoring ASCII case
  std::string value;  // UTF-8 text as writable_field_text accepts it for the field's type
};

struct DbfWriteResult {
  bool ok = false;
  std::string code;     // "ok" or "write-error"
  std::string message;  // empty on success
};

// Never throws for errors derived from std::exception: they come back in the result.
DbfWriteResult write_dbf_records(const std::filesystem::path& path, uint32_t record_index,
                                 const std::vector<DbfFieldUpdate>& updates);

// The complete new file image; reads the file, writes nothing, throws on any problem.
std::vector<uint8_t> apply_dbf_record_updates(const std::filesystem::path& path,
                                              uint32_t record_index,
                                              const std::vector<DbfFieldUpdate>& updates);

}  // namespace pelmora77::database

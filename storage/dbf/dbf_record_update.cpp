#include "storage/dbf/dbf_record_update.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "storage/dbf/dbf_field.h"
#include "storage/dbf/dbf_field_encoding.h"
#include "storage/dbf/dbf_table_internal.h"
#include "storage/dbf/ib_files.h"
#include "storage/transaction/file_rewrite.h"

namespace pelmora77::database {

std::vector<uint8_t> apply_dbf_record_updates(const std::filesystem::path& path,
                                              uint32_t record_index,
                                              const std::vector<DbfFieldUpdate>& updates) {
  if (updates.empty()) throw std::runtime_error("empty DBF update");
  DbfFileImage file = read_dbf_file_image(path, "cannot open DBF for transaction");
  const Table& layout = file.table;
  std::vector<uint8_t>& image = file.bytes;
  const size_t offset = dbf_record_offset(file, record_index);
  if (image[offset] == '*') throw std::runtime_error("DBF record is deleted");
  // Field by field only when the fields fill the record exactly (a record longer than its
  // fields reads, but its tail has no field to keep it).
  size_t used = 1;
  for (const Field& field : layout.fields) used += field.length;
  if (used != layout.record_length) {
    throw std::runtime_error("DBF schema does not match record width");
  }

  const std::vector<size_t> positions = dbf_field_offsets(layout.fields);
  for (const DbfFieldUpdate& update : updates) {
    if (equals_ignore_case(update.field, "ID") || equals_ignore_case(update.field, "IDDOC")) {
      throw std::runtime_error("storage identity is immutable");
    }
    const size_t index = require_field_index(layout.fields, update.field);
    const Field& field = layout.fields[index];
    const std::string bytes = writable_field_text(field, update.value);
    if (bytes.size() != field.length) throw std::runtime_error("encoded DBF field width mismatch");
    std::copy(bytes.begin(), bytes.end(),
              image.begin() + static_cast<ptrdiff_t>(offset + positions[index]));
  }
  // Any flag byte but '*' is a live record, and the flag keeps its value.
  // Blank numbers become formatted zeros, so that equal numbers have equal bytes.
  decode_dbf_record(layout, image.data() + offset, layout.record_length);
  return std::move(image);
}

DbfWriteResult write_dbf_records(const std::filesystem::path& path, uint32_t record_index,
                                 const std::vector<DbfFieldUpdate>& updates) {
  std::vector<FileIdentity> identity;
  FileRewrite rewrite;
  rewrite.capture = [&] { identity = capture_file_identities({path}); };
  rewrite.build = [&] { return apply_dbf_record_updates(path, record_index, updates); };
  rewrite.verify_unchanged = [&] { verify_file_identities(identity); };
  rewrite.read_back = [&] {
    const DbfFileImage written = read_dbf_file_image(path);
    if (record_index >= written.usable_records ||
        written.bytes[dbf_record_offset(written, record_index)] == '*') {
      throw std::runtime_error("DBF verification failed after commit");
    }
  };
  const FileRewriteOutcome outcome = rewrite_file_through_temporary(path, rewrite);
  DbfWriteResult result;
  result.ok = outcome.ok;
  result.code = outcome.code;
  result.message = outcome.message;
  return result;
}

}  // namespace pelmora77::database

#include "storage/dbf/dbf_record_update.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <system_error>

#include "platform/os_file.h"
#include "storage/dbf/dbf_field.h"
#include "storage/dbf/dbf_field_encoding.h"
#include "storage/dbf/dbf_table_internal.h"
#include "storage/dbf/ib_files.h"

namespace pelmora77::database {

namespace {

std::filesystem::path temporary_path(const std::filesystem::path& table) {
  const auto clock = std::chrono::steady_clock::now().time_since_epoch();
  const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(clock).count();
  const std::u8string name = table.filename().u8string() + std::u8string(u8".lintra-txn-") +
                             std::filesystem::path(std::to_string(ns) + ".tmp").u8string();
  return table.parent_path() / std::filesystem::path(name);
}

// Creates the temporary file beside the table and writes the new image to the disk: a power loss
// after the move must not leave a table whose new bytes never reached the disk.
void write_temporary_file(const std::filesystem::path& temporary,
                          const std::vector<uint8_t>& image) {
  platform::FileOpenOptions options;
  options.access = platform::FileAccess::write;
  options.disposition = platform::FileDisposition::create_always;
  platform::OsFile file;
  if (!file.open(temporary.u16string(), options)) {
    throw std::runtime_error("cannot create DBF transaction file");
  }
  size_t written = 0;
  while (written < image.size()) {
    const auto chunk =
        static_cast<uint32_t>(std::min<size_t>(image.size() - written, size_t{1} << 30));
    uint32_t done = 0;
    if (!file.write(image.data() + written, chunk, &done) || done == 0) {
      throw std::runtime_error("cannot flush DBF transaction file");
    }
    written += done;
  }
  if (!file.flush()) throw std::runtime_error("cannot flush DBF transaction file");
}

}  // namespace

std::vector<uint8_t> apply_dbf_record_updates(const std::filesystem::path& path,
                                              uint32_t record_index,
                                              const std::vector<DbfFieldUpdate>& updates) {
  if (updates.empty()) throw std::runtime_error("empty DBF update");
  DbfFileImage file = read_dbf_file_image(path);
  const Table& layout = file.table;
  std::vector<uint8_t>& image = file.bytes;
  const size_t offset = dbf_record_offset(file, record_index);
  if (image[offset] == '*') throw std::runtime_error("DBF record is deleted");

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
  if (image[offset] != ' ') throw std::runtime_error("DBF record deletion flag is invalid");
  // Blank numbers become formatted zeros, so that equal numbers have equal bytes.
  decode_dbf_record(layout, image.data() + offset, layout.record_length);
  return std::move(image);
}

DbfWriteResult write_dbf_records(const std::filesystem::path& path, uint32_t record_index,
                                 const std::vector<DbfFieldUpdate>& updates) {
  DbfWriteResult result;
  std::filesystem::path temporary;
  try {
    const std::vector<FileIdentity> identity = capture_file_identities({path});
    const std::vector<uint8_t> image = apply_dbf_record_updates(path, record_index, updates);
    temporary = temporary_path(path);
    write_temporary_file(temporary, image);
    verify_file_identities(identity);
    // Replaces the table with the move written through (its folder flushed after it).
    if (!platform::move_file(temporary.u16string(), path.u16string(),
                             {.replace = true, .write_through = true})) {
      throw std::runtime_error("cannot commit DBF transaction");
    }
    const DbfFileImage written = read_dbf_file_image(path);
    if (record_index >= written.usable_records ||
        written.bytes[dbf_record_offset(written, record_index)] == '*') {
      throw std::runtime_error("DBF verification failed after commit");
    }
  } catch (const std::exception& error) {
    if (!temporary.empty()) {
      platform::delete_file(temporary.u16string());
    }
    result.code = "write-error";
    result.message = error.what();
    return result;
  }
  result.ok = true;
  result.code = "ok";
  return result;
}

}  // namespace pelmora77::database

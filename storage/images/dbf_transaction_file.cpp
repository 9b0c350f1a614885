// Single-table rewrites of the provider through the one rewrite routine of the storage layer
// (file_rewrite.h): the table's size and write time are recorded before it is read and checked
// again before the move, and the replaced table must read back as a DBF table.
#include "storage/images/dbf_transaction_file.h"

#include <filesystem>
#include <stdexcept>

#include "storage/dbf/dbf_table.h"
#include "storage/dbf/ib_files.h"
#include "storage/transaction/file_rewrite.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {

namespace {

DbfTransactionResult rewrite_table(const std::u16string& target, const DbfFileChange& change) {
  const std::filesystem::path path = database::to_fs_path(target);
  std::vector<database::FileState> states;
  database::FileRewrite rewrite;
  rewrite.capture = [&] { states = database::capture_file_states({path}); };
  rewrite.build = [&] {
    database::DbfFileImage file =
        database::read_dbf_file_image(path, "cannot open DBF transaction");
    change(file.table, file.bytes);
    return std::move(file.bytes);
  };
  rewrite.verify_unchanged = [&] { database::read_file_stable(states); };
  rewrite.read_back = [&] { database::read_table(path, true); };
  const database::FileRewriteOutcome outcome =
      database::rewrite_file_through_temporary(path, rewrite);
  DbfTransactionResult result;
  result.ok = outcome.ok;
  result.code = outcome.code;
  result.message = outcome.message;
  return result;
}

}  // namespace

DbfTransactionResult write_dbf_transaction_file(const std::u16string& target,
                                                const DbfFileChange& change) {
  if (!change) {
    return rewrite_table(target, [](const database::Table&, std::vector<uint8_t>&) {
      throw std::invalid_argument("DBF transaction has no change");
    });
  }
  return rewrite_table(target, change);
}

DbfTransactionResult mark_dbf_record_deleted(const std::u16string& target, uint32_t record_index) {
  return rewrite_table(target, [record_index](const database::Table& layout,
                                              std::vector<uint8_t>& file) {
    // In 64 bits: index × width passes 2^32 in the 32-bit program.
    const uint64_t offset = layout.header_length + uint64_t{record_index} * layout.record_length;
    // Only a whole record of the table: past the last one lies the end mark (or nothing).
    if (record_index >= layout.record_count || offset + layout.record_length > file.size()) {
      throw std::runtime_error("truncated DBF record");
    }
    file[static_cast<size_t>(offset)] = '*';
  });
}

}  // namespace pelmora77::data

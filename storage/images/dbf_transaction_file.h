// The provider's direct writer of single DBF tables that carry no index: the complete new file
// is built in memory and replaces the table through a transaction file beside it (the table's
// name, ".lintra-txn-", clock digits, ".tmp"), flushed to the disk first, under the base's
// write lease for the table. Two changes: a prepared change set applied by the caller's
// builder, and the delete mark of one record. Neither throws; the result says "ok", or
// "write-error" with the failure's text (ending in "; the table was replaced" when the failure
// came after the new file was in place).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pelmora77::database {
struct Table;
}

namespace pelmora77::data {

struct DbfTransactionResult {
  bool ok = false;
  std::string code;     // "ok" or "write-error"; empty before the end
  std::string message;  // empty on success
};

// Changes the in-memory copy of the whole table file in place, given the table's layout; throws
// to refuse. The data provider's fixture writer passes its change set through one of these.
using DbfFileChange =
    std::function<void(const database::Table& layout, std::vector<uint8_t>& file)>;

DbfTransactionResult write_dbf_transaction_file(const std::u16string& target,
                                                const DbfFileChange& change);

// Writes '*' into the flag byte of the record (counted from 0); nothing else changes.
DbfTransactionResult mark_dbf_record_deleted(const std::u16string& target, uint32_t record_index);

}  // namespace pelmora77::data

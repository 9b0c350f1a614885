// Checking a record buffer against its table's layout before it is stored or compared, and
// writing a formatted zero into blank numeric fields so that equal numbers have equal bytes.
#include <algorithm>
#include <cctype>

#include "storage/dbf/dbf_field_encoding.h"
#include "storage/dbf/dbf_table_internal.h"

namespace pelmora77::database {

bool decode_dbf_record(const Table& table, uint8_t* record, size_t length) {
  require(record != nullptr, "DBF record is null");
  require(length != 0 && length == table.record_length, "DBF record width mismatch");
  size_t offset = 1;
  bool changed = false;
  for (const Field& field : table.fields) {
    require(offset + field.length <= length, "DBF field exceeds record width");
    const char type = static_cast<char>(std::toupper(static_cast<unsigned char>(field.type)));
    uint8_t* bytes = record + offset;
    const bool blank =
        std::all_of(bytes, bytes + field.length, [](uint8_t b) { return b == 0x20; });
    if ((type == 'N' || type == 'F') && blank) {
      const std::string zero = numeric_field_text(field, "0");
      require(zero.size() == field.length, "DBF field exceeds record width");
      std::copy(zero.begin(), zero.end(), bytes);
      changed = true;
    }
    offset += field.length;
  }
  require(offset == length, "DBF schema does not match record width");
  return changed;
}

}  // namespace pelmora77::database

// The value tables of one session: the store shared by every module context of the session,
// and the handle through which module code refers to a table.
//
// Promises: tables are never removed while the storage lives, so a table found once stays at
// the same address; identifiers are "<scope>/value-table/<n>" with n counted per session from 1;
// every handle that names the same identifier names the same table. Not thread-safe on its own:
// module contexts use it from the thread that runs module code.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/runtime/runtime_call.h"

namespace pelmora77::module {

class ValueTableSessionStorage {
 public:
  struct Column {
    std::string name;  // as given
  };
  struct Snapshot {
    std::string identifier;
    uint64_t instance_identity = 0;
    std::vector<Column> columns;
    std::vector<std::vector<RuntimeValue>> rows;
  };
  // What a column lookup found: the column's position and the table's identity.
  struct ColumnDescription {
    size_t column_index = 0;
    uint64_t table_identity = 0;
    std::string column_name;
  };

  // A new empty table of the scope; its handle in the response's value.
  RuntimeResponse create_table(std::string_view scope_name);
  Snapshot* find_table(std::string_view identifier);
  // The table a value-table handle names, or none.
  Snapshot* find_by_value(const RuntimeValue& value);
  // Whether the name (case-folded) is a column of the table the handle names.
  std::optional<ColumnDescription> find_column(std::string_view handle, std::string_view member);
  // Replaces the table's columns and rows; false with a message when the table or the rows do
  // not fit ("value-table-required", "value-table-column-invalid",
  // "value-table-row-width-invalid").
  bool load_rows_from_value(const RuntimeValue& table, const std::vector<std::string>& columns,
                            std::vector<std::vector<RuntimeValue>> rows, std::string* error);

  static RuntimeValue make_handle(std::string_view identifier);
  uint64_t session_revision() const { return session_revision_; }

 private:
  uint64_t next_table_number_ = 1;
  uint64_t next_instance_identity_ = 1;
  uint64_t session_revision_ = 0;
  std::map<std::string, Snapshot, std::less<>> tables_;
};

}  // namespace pelmora77::module

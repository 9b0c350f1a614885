// The value tables of one session: the store shared by every module context of the session,
// and the handle through which module code refers to a table.
//
// Promises: tables are never removed while the storage lives, so a table found once stays at
// the same address (whole-table replacements assign into it); identifiers are
// "<scope>/value-table/<n>" with n counted per session from 1; row identities and instance
// identities are never reused; every handle that names the same identifier names the same
// table. Not thread-safe on its own: module contexts use it from the thread that runs module
// code.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/runtime/runtime_call.h"
#include "runtime/collections/value_table_state.h"

namespace pelmora77::module {

class ValueTableSessionStorage {
 public:
  using Snapshot = ValueTableSnapshot;
  // What a column lookup found: the column's position and the table's identity.
  struct ColumnDescription {
    size_t column_index = 0;
    uint64_t table_identity = 0;
    std::string column_name;
  };

  // A new empty table of the scope; its handle in the response's value, or
  // "value-table-create-invalid" when the handle cannot be formed (the table stays).
  RuntimeResponse create_table(std::string_view scope_name);
  Snapshot* find_table(std::string_view identifier);
  // The table a value-table handle names, or none.
  Snapshot* find_by_value(const RuntimeValue& value);
  // The first column of the table the handle names whose identifier equals the name.
  std::optional<ColumnDescription> find_column(std::string_view handle, std::string_view member);
  // Replaces the table's columns and rows (cells as given, untyped columns); false with a code
  // when the table or the rows do not fit ("value-table-required",
  // "runtime-object-scope-mismatch", "value-table-column-invalid",
  // "value-table-row-width-invalid").
  bool load_rows_from_value(const RuntimeValue& table, const std::vector<std::string>& columns,
                            std::vector<std::vector<RuntimeValue>> rows, std::string* error);
  // Installs a complete state into the target table, or into a new table of the scope when
  // there is no target; the table keeps its identity and continues its revisions. False with
  // "saved-value-table-shape-invalid", "saved-value-table-target-invalid",
  // "saved-value-table-row-identity-invalid" or the creation code.
  bool restore_saved_table(Snapshot state, RuntimeValue* out_handle, const RuntimeValue* target,
                           std::string_view scope_name, std::string* error);

  static RuntimeValue make_handle(std::string_view identifier);
  uint64_t session_revision() const { return session_revision_; }
  void advance_session_revision() { ++session_revision_; }
  // A new row identity.
  uint64_t take_row_id() { return next_row_id_++; }
  uint64_t next_row_id() const { return next_row_id_; }

  // The row enumeration of a table: the index of the next row to give, when one is open.
  void open_selection(std::string_view identifier);
  uint32_t* find_selection(std::string_view identifier);
  void close_selection(std::string_view identifier);

 private:
  uint64_t next_table_number_ = 1;
  uint64_t next_row_id_ = 1;
  int64_t next_instance_identity_ = 1;
  uint64_t session_revision_ = 0;
  std::map<std::string, Snapshot, std::less<>> tables_;
  std::map<std::string, uint32_t, std::less<>> selection_cursors_;
};

}  // namespace pelmora77::module

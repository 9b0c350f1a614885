// The value tables of one module context: the receiver of every value table member, the scope
// that prefixes the identifiers of the tables it creates, the session's shared storage and the
// services the context lends to its tables (dialogs, type and reference resolution, document
// dates, value lists).
//
// Promises: members never throw to module code; they answer handled and ok with a value, or
// handled and not ok with a kebab-case code, and a failing member changes nothing. A handle that
// names no table of the storage is answered "runtime-object-scope-mismatch". Runs on the thread
// that runs module code; nothing here locks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/applied/v7_value.h"
#include "core/value/runtime/runtime_call.h"
#include "runtime/collections/collection_services.h"
#include "runtime/collections/value_table_session_storage.h"

namespace pelmora77::module {

class GlobalContext;

class ValueTableRuntime {
 public:
  using Snapshot = ValueTableSnapshot;
  using SelectionDialog = std::function<SelectionDialogResult(const SelectionDialogRequest&)>;
  using ValueResolver = std::function<std::optional<value::V7Value>(const RuntimeValue&)>;
  using DocumentChronology = std::function<ValueTableDocumentChronology(const RuntimeValue&)>;
  using ListUnloader =
      std::function<bool(const RuntimeValue&, std::vector<RuntimeValue>&, std::string*)>;

  // A prepared read of one column, made once and shared; stale once the table's shape changes.
  struct BoundColumnRead {
    std::string table_id;
    Snapshot* table = nullptr;
    std::shared_ptr<Snapshot::ShapeLease> shape_lease;
    int64_t instance_identity = 0;
    uint32_t column = 0;
  };

  ValueTableRuntime(std::string scope_name, std::shared_ptr<ValueTableSessionStorage> storage);

  void set_selection_dialog(SelectionDialog service) { selection_dialog_ = std::move(service); }
  void set_value_resolver(ValueResolver service) { value_resolver_ = std::move(service); }
  void set_type_value_resolver(TypeValueResolver service) {
    type_value_resolver_ = std::move(service);
  }
  void set_document_chronology(DocumentChronology service) {
    document_chronology_ = std::move(service);
  }
  void set_list_unloader(ListUnloader service) { list_unloader_ = std::move(service); }

  const std::string& scope_name() const { return scope_name_; }
  const std::shared_ptr<ValueTableSessionStorage>& storage() const { return storage_; }
  ValueTableSessionStorage& store() { return *storage_; }

  // Tables.
  RuntimeResponse create_table(const RuntimeRequest& request);
  RuntimeResponse create_table();
  Snapshot* find_table(std::string_view identifier) { return storage_->find_table(identifier); }

  // Columns and rows.
  RuntimeResponse add_column(std::string_view table_id, const std::vector<RuntimeValue>& arguments,
                             std::optional<uint32_t> position);
  RuntimeResponse new_column(const RuntimeRequest& request);
  RuntimeResponse set_column_parameters(const RuntimeRequest& request);
  RuntimeResponse show_images(const RuntimeRequest& request);
  RuntimeResponse row_count(const RuntimeRequest& request);
  RuntimeResponse select_rows(const RuntimeRequest& request);
  RuntimeResponse row_number(const RuntimeRequest& request);
  RuntimeResponse set_value(const RuntimeRequest& request);
  RuntimeResponse append_empty_row(const RuntimeRequest& request);
  bool append_converted_row(const RuntimeValue& handle, std::vector<RuntimeValue> values,
                            std::string* error);
  bool append_column_values(const RuntimeValue& handle, std::vector<RuntimeValue> values,
                            std::string* error);
  bool set_current_row(const RuntimeValue& handle, uint32_t index, std::string* error);

  // Column members.
  RuntimeResponse insert_column(const RuntimeRequest& request);
  RuntimeResponse delete_column(const RuntimeRequest& request);
  RuntimeResponse column_count(const RuntimeRequest& request);
  RuntimeResponse column_parameters(const RuntimeRequest& request);
  RuntimeResponse column_visibility(const RuntimeRequest& request);
  RuntimeResponse current_column(const RuntimeRequest& request);
  RuntimeResponse fix(const RuntimeRequest& request);

  // Row editing.
  RuntimeResponse new_row(const RuntimeRequest& request);
  RuntimeResponse delete_row(const RuntimeRequest& request);
  RuntimeResponse delete_rows(const RuntimeRequest& request);
  RuntimeResponse clear(const RuntimeRequest& request);
  RuntimeResponse shift_row(const RuntimeRequest& request);
  bool move_row(const RuntimeValue& handle, uint32_t from, uint32_t to, std::string* error);

  // Current row, selection and cells.
  RuntimeResponse current_row(const RuntimeRequest& request);
  RuntimeResponse next_row(const RuntimeRequest& request);
  RuntimeResponse get_value(const RuntimeRequest& request);
  RuntimeResponse find_value(const RuntimeRequest& request);
  // Column identifiers used as members; "runtime-context-unhandled" for other names.
  RuntimeResponse dynamic_member(const RuntimeRequest& request);

  // Bulk operations.
  RuntimeResponse group_by(const RuntimeRequest& request);
  RuntimeResponse unload(const RuntimeRequest& request);
  RuntimeResponse fill(const RuntimeRequest& request);
  RuntimeResponse load(const RuntimeRequest& request);
  RuntimeResponse sort(const RuntimeRequest& request);
  RuntimeResponse total(const RuntimeRequest& request);
  RuntimeResponse choose_row(const RuntimeRequest& request);

  // Prepared column reads of compiled posting code: the current row's cell, a numbered row's
  // cell, and the column total; stale reads fail instead of reading a moved column.
  RuntimeResponse read_bound_current(const BoundColumnRead& read);
  RuntimeResponse read_bound_row(const BoundColumnRead& read, const RuntimeValue& row);
  RuntimeResponse bound_column_total(const BoundColumnRead& read);

 private:
  // The column total, from the table's cache while its content is unchanged.
  RuntimeResponse column_total(Snapshot& table, uint32_t column);
  Snapshot* bound_table(const BoundColumnRead& read, std::string& failure);
  RuntimeResponse append_posting_row(Snapshot& table, const RuntimeRequest& request);

  std::string scope_name_;
  std::shared_ptr<ValueTableSessionStorage> storage_;
  SelectionDialog selection_dialog_;
  ValueResolver value_resolver_;
  TypeValueResolver type_value_resolver_;
  DocumentChronology document_chronology_;
  ListUnloader list_unloader_;
};

// Registers the value table object ("value-table.v1") with the runtime as the receiver of every
// member; true only when every registration succeeded.
bool register_value_table_object(ValueTableRuntime& runtime, GlobalContext& global);

// Prepares a read of one column for compiled code; false with
// "posting-bound-column-target-invalid", "runtime-object-scope-mismatch" or
// "value-table-column-not-found".
bool bind_value_table_column(ValueTableRuntime& runtime, const RuntimeValue& handle,
                             std::string_view column_name, ValueTableRuntime::BoundColumnRead* out,
                             std::string* error);

}  // namespace pelmora77::module

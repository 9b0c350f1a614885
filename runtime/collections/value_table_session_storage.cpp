// Value table session storage: creation, lookups by identifier, handle and column, and the
// whole-table load.
#include "runtime/collections/value_table_session_storage.h"

#include <set>

#include "core/text/text.h"
#include "core/value/runtime/runtime_responses.h"

namespace pelmora77::module {

namespace {
constexpr std::string_view kValueTableContext = "value_table";
constexpr int32_t kValueTableKind = 17;
}  // namespace

RuntimeValue ValueTableSessionStorage::make_handle(std::string_view identifier) {
  RuntimeValue handle = RuntimeValue::from_text_with_context(kValueTableContext, identifier);
  handle.set_value_kind(kValueTableKind);
  return handle;
}

RuntimeResponse ValueTableSessionStorage::create_table(std::string_view scope_name) {
  std::string identifier =
      std::string(scope_name) + "/value-table/" + std::to_string(next_table_number_++);
  Snapshot table;
  table.identifier = identifier;
  table.instance_identity = next_instance_identity_++;
  tables_.emplace(identifier, std::move(table));
  ++session_revision_;
  return make_value_response(make_handle(identifier));
}

ValueTableSessionStorage::Snapshot* ValueTableSessionStorage::find_table(
    std::string_view identifier) {
  const auto found = tables_.find(identifier);
  return found == tables_.end() ? nullptr : &found->second;
}

ValueTableSessionStorage::Snapshot* ValueTableSessionStorage::find_by_value(
    const RuntimeValue& value) {
  if (value.kind() != runtime_kind::object || value.context() != kValueTableContext) return nullptr;
  return find_table(value.text());
}

std::optional<ValueTableSessionStorage::ColumnDescription> ValueTableSessionStorage::find_column(
    std::string_view handle, std::string_view member) {
  const Snapshot* table = find_table(handle);
  const std::string wanted = text::utf8_copy_or_empty(member);
  if (!table || wanted.empty()) return std::nullopt;
  for (size_t i = 0; i < table->columns.size(); ++i) {
    if (text::utf8_copy_or_empty(table->columns[i].name) == wanted)
      return ColumnDescription{i, table->instance_identity, table->columns[i].name};
  }
  return std::nullopt;
}

bool ValueTableSessionStorage::load_rows_from_value(const RuntimeValue& table_value,
                                                    const std::vector<std::string>& columns,
                                                    std::vector<std::vector<RuntimeValue>> rows,
                                                    std::string* error) {
  auto fail = [error](const char* code) {
    if (error) *error = code;
    return false;
  };
  Snapshot* table = find_by_value(table_value);
  if (!table) return fail("value-table-required");
  std::set<std::string> seen;
  for (const std::string& name : columns) {
    const std::string key = text::utf8_copy_or_empty(name);
    if (key.empty() || !seen.insert(key).second) return fail("value-table-column-invalid");
  }
  for (const auto& row : rows) {
    if (row.size() != columns.size()) return fail("value-table-row-width-invalid");
  }
  table->columns.clear();
  for (const std::string& name : columns) table->columns.push_back(Column{name});
  table->rows = std::move(rows);
  ++session_revision_;
  return true;
}

}  // namespace pelmora77::module

// Value table session storage: creation, lookups by identifier, handle and column, the
// selection cursors and the whole-table installs.
#include "runtime/collections/value_table_session_storage.h"

#include <algorithm>
#include <set>

#include "core/text/text.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/runtime/runtime_responses.h"

namespace pelmora77::module {

namespace {
constexpr std::string_view kValueTableContext = "value_table";
constexpr int32_t kValueTableKind = 17;

bool fail_with(std::string* error, const char* code) {
  if (error) *error = code;
  return false;
}

// Fills the lists a saved state may leave out.
void complete_saved_state(ValueTableSnapshot& state) {
  const size_t n = state.identifiers.size();
  if (state.type_names.empty()) state.type_names.assign(n, std::string());
  if (state.lengths.empty()) state.lengths.assign(n, 0);
  if (state.precisions.empty()) state.precisions.assign(n, 0);
  if (state.alignments.empty()) state.alignments.assign(n, 0);
  if (state.formats.empty()) state.formats.assign(n, std::string());
  if (state.identifier_texts.empty()) state.identifier_texts = state.identifiers;
  if (state.image_settings.empty()) state.image_settings.assign(n, {});
  value_table_materialize_order(state);
}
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
  table.instance_identity = next_instance_identity_++;
  tables_.emplace(identifier, std::move(table));
  ++session_revision_;
  value::V7Value typed;
  typed.kind = kValueTableKind;
  typed.object_identity = utf8_to_utf16(identifier);
  RuntimeValue handle;
  if (!value::retain_v7_value(typed, &handle) || handle.text() != identifier)
    return make_error_response("value-table-create-invalid");
  return make_value_response(std::move(handle));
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
  const std::string wanted = valid_utf8_or_empty(member);
  if (!table || wanted.empty()) return std::nullopt;
  for (size_t i = 0; i < table->identifiers.size(); ++i) {
    if (table->identifiers[i] == wanted)
      return ColumnDescription{i, static_cast<uint64_t>(table->instance_identity),
                               table->identifier_texts[i]};
  }
  return std::nullopt;
}

bool ValueTableSessionStorage::load_rows_from_value(const RuntimeValue& table_value,
                                                    const std::vector<std::string>& columns,
                                                    std::vector<std::vector<RuntimeValue>> rows,
                                                    std::string* error) {
  if (error) error->clear();
  if (table_value.kind() != runtime_kind::object || table_value.context() != kValueTableContext)
    return fail_with(error, "value-table-required");
  Snapshot* table = find_table(table_value.text());
  if (!table) return fail_with(error, "runtime-object-scope-mismatch");
  std::set<std::string> seen;
  std::vector<std::string> keys;
  for (const std::string& name : columns) {
    std::string key = valid_utf8_or_empty(name);
    if (key.empty() || !seen.insert(key).second)
      return fail_with(error, "value-table-column-invalid");
    keys.push_back(std::move(key));
  }
  for (const auto& row : rows) {
    if (row.size() != columns.size()) return fail_with(error, "value-table-row-width-invalid");
  }
  const size_t n = keys.size();
  Snapshot state;
  state.identifiers = keys;
  state.identifier_texts = columns;
  state.captions = keys;
  state.widths.assign(n, 0);
  state.visible.assign(n, true);
  state.type_names.assign(n, std::string());
  state.formats.assign(n, std::string());
  state.lengths.assign(n, 0);
  state.precisions.assign(n, 0);
  state.alignments.assign(n, 0);
  state.image_settings.assign(n, {});
  state.default_values.assign(n, RuntimeValue());
  value_table_materialize_order(state);
  state.rows = std::move(rows);
  for (size_t i = 0; i < state.rows.size(); ++i) state.row_ids.push_back(take_row_id());
  state.instance_identity = table->instance_identity;
  state.content_revision = table->content_revision + 1;
  value_table_change_shape(*table);
  state.shape_generation = table->shape_generation;
  *table = std::move(state);
  close_selection(table_value.text());
  ++session_revision_;
  return true;
}

bool ValueTableSessionStorage::restore_saved_table(Snapshot state, RuntimeValue* out_handle,
                                                   const RuntimeValue* target,
                                                   std::string_view scope_name,
                                                   std::string* error) {
  complete_saved_state(state);
  if (!out_handle || !value_table_schema_is_valid(state))
    return fail_with(error, "saved-value-table-shape-invalid");
  RuntimeValue handle;
  if (target) {
    if (!find_by_value(*target)) return fail_with(error, "saved-value-table-target-invalid");
    handle = *target;
  } else {
    RuntimeResponse created = create_table(scope_name);
    if (!created.ok) {
      if (error) *error = created.code;
      return false;
    }
    handle = std::move(created.value);
  }
  if (state.row_ids.empty()) {
    for (size_t i = 0; i < state.rows.size(); ++i) state.row_ids.push_back(take_row_id());
  } else {
    if (state.row_ids.size() != state.rows.size())
      return fail_with(error, "saved-value-table-row-identity-invalid");
    const uint64_t largest = *std::max_element(state.row_ids.begin(), state.row_ids.end());
    if (largest >= next_row_id_) next_row_id_ = largest + 1;
  }
  Snapshot* table = find_by_value(handle);
  const size_t n = state.identifiers.size();
  if (!state.current_column || *state.current_column >= n)
    state.current_column = n > 0 ? std::optional<uint32_t>(0) : std::nullopt;
  state.current_row.reset();
  state.totals_cache.clear();
  state.content_revision = table->content_revision + 1;
  state.instance_identity = table->instance_identity;
  value_table_change_shape(*table);
  state.shape_generation = table->shape_generation;
  state.shape_lease = table->shape_lease;
  *table = std::move(state);
  close_selection(handle.text());
  ++session_revision_;
  *out_handle = std::move(handle);
  return true;
}

void ValueTableSessionStorage::open_selection(std::string_view identifier) {
  const auto found = selection_cursors_.find(identifier);
  if (found != selection_cursors_.end()) {
    found->second = 0;
    return;
  }
  selection_cursors_.emplace(std::string(identifier), 0);
}

uint32_t* ValueTableSessionStorage::find_selection(std::string_view identifier) {
  const auto found = selection_cursors_.find(identifier);
  return found == selection_cursors_.end() ? nullptr : &found->second;
}

void ValueTableSessionStorage::close_selection(std::string_view identifier) {
  const auto found = selection_cursors_.find(identifier);
  if (found != selection_cursors_.end()) selection_cursors_.erase(found);
}

}  // namespace pelmora77::module

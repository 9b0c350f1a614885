// Value lists: the session store, ids and handles, default presentations, the creation and
// read operations other subsystems use, and saved lists.
#include "runtime/collections/value_list_runtime.h"

#include <cstdio>
#include <cstdlib>

#include "core/text/text.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/runtime/runtime_responses.h"
#include "runtime/collections/value_table_state.h"
#include "runtime/registry/call_conventions.h"

namespace pelmora77::module {

namespace {

bool list_fail(std::string* error, const char* code) {
  if (error && error->empty()) *error = code;
  return false;
}

bool is_list_handle(const RuntimeValue& value) {
  return value.kind() == runtime_kind::object && value.context() == "value_list";
}

}  // namespace

std::optional<RuntimeValue> make_value_list_handle(std::string_view id, std::string* error) {
  value::V7Value list;
  list.kind = value::kind::value_list;
  list.object_identity.assign(id.begin(), id.end());  // ids are ASCII
  RuntimeValue handle;
  if (!value::retain_v7_value(list, &handle, error) || handle.kind() != runtime_kind::object ||
      handle.text() != id)
    return std::nullopt;
  return handle;
}

bool ValueListSessionStorage::read_items_from_value(const RuntimeValue& handle,
                                                    std::vector<ValueListItem>* items,
                                                    std::string* error) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  if (!items || !is_list_handle(handle)) return list_fail(error, "value-list-required");
  const auto found = lists.find(handle.text());
  if (found == lists.end()) return list_fail(error, "runtime-object-scope-mismatch");
  *items = found->second;
  return true;
}

bool ValueListSessionStorage::find_by_value(const RuntimeValue& handle,
                                            std::vector<RuntimeValue>* values, std::string* error) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  if (!values || !is_list_handle(handle)) return list_fail(error, "value-list-required");
  const auto found = lists.find(handle.text());
  if (found == lists.end()) return list_fail(error, "runtime-object-scope-mismatch");
  values->clear();
  for (const ValueListItem& item : found->second) values->push_back(item.value);
  return true;
}

bool ValueListSessionStorage::read_saved_list(const RuntimeValue& handle,
                                              std::vector<ValueListItem> items,
                                              std::string* error) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  if (!is_list_handle(handle)) return list_fail(error, "saved-value-list-required");
  const auto found = lists.find(handle.text());
  if (found == lists.end()) return list_fail(error, "runtime-object-scope-mismatch");
  ++revision;
  found->second = std::move(items);
  return true;
}

bool ValueListSessionStorage::unload_values(const RuntimeValue& handle,
                                            const std::vector<RuntimeValue>& values,
                                            std::string* error) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  std::vector<ValueListItem> items;
  items.reserve(values.size());
  for (const RuntimeValue& value : values) {
    value::V7Value restored;
    if (!value::restore_v7_value(value, &restored, error) ||
        restored.kind == value::kind::value_list || restored.kind == value::kind::value_table)
      return list_fail(error, "value-list-unload-value-unsupported");
    RuntimeValue converted;
    if (!value::retain_v7_value(restored, &converted, error))
      return list_fail(error, "value-list-unload-value-unsupported");
    items.push_back({std::move(converted), std::string(), false});
  }
  if (!is_list_handle(handle)) return list_fail(error, "saved-value-list-required");
  const auto found = lists.find(handle.text());
  if (found == lists.end()) return list_fail(error, "runtime-object-scope-mismatch");
  ++revision;
  found->second = std::move(items);
  return true;
}

std::string quote_separated_text(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

namespace {

void append_separated_value(std::vector<RuntimeValue>& values, const std::string& piece,
                            bool quoted) {
  if (piece.empty() || quoted) {
    values.push_back(make_runtime_value_from_text(value::kind::string, piece));
    return;
  }
  // C rules: the longest valid prefix, 0 when there is none; printed back with 15 digits.
  double number = 0;
  const char* begin = piece.data();
  const char* end = begin + piece.size();
  if (begin != end && *begin == '+') ++begin;
  if (begin != end && *begin != '+') {
    char* stop = nullptr;
    const std::string rest(begin, end);
    number = std::strtod(rest.c_str(), &stop);
    if (stop == rest.c_str()) number = 0;
  }
  char printed[64];
  std::snprintf(printed, sizeof printed, "%.15g", number);
  values.push_back(make_runtime_value_from_text(value::kind::number, printed));
}

bool is_separated_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::vector<RuntimeValue> parse_separated_values(std::string_view text) {
  while (!text.empty() && is_separated_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_separated_blank(text.back())) text.remove_suffix(1);
  std::vector<RuntimeValue> values;
  std::string piece;
  bool quoted = false;
  size_t i = 0;
  auto is_number_byte = [](char c) { return (c >= '0' && c <= '9') || c == '.'; };
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      quoted = true;
      ++i;
      while (i < text.size()) {
        if (text[i] == '"') {
          if (i + 1 == text.size() || text[i + 1] == ',') {
            ++i;
            break;
          }
          if (text[i + 1] == '"') {
            piece.push_back('"');
            i += 2;
            continue;
          }
        }
        piece.push_back(text[i++]);
      }
      continue;
    }
    if (c == ',') {
      append_separated_value(values, piece, quoted);
      piece.clear();
      quoted = false;
      ++i;
      continue;
    }
    if (is_number_byte(c) || c == '+' || c == '-') {
      piece.push_back(c);
      ++i;
      while (i < text.size() && is_number_byte(text[i])) piece.push_back(text[i++]);
      quoted = false;
      continue;
    }
    ++i;
  }
  append_separated_value(values, piece, quoted);
  return values;
}

ValueListRuntime::ValueListRuntime(std::string scope,
                                   std::shared_ptr<ValueListSessionStorage> storage)
    : scope_(std::move(scope)),
      storage_(storage ? std::move(storage) : std::make_shared<ValueListSessionStorage>()) {}

std::vector<ValueListItem>* ValueListRuntime::find_list(std::string_view id) {
  const auto found = storage_->lists.find(id);
  return found == storage_->lists.end() ? nullptr : &found->second;
}

void ValueListRuntime::erase_list(std::string_view id) {
  const auto found = storage_->lists.find(id);
  if (found != storage_->lists.end()) storage_->lists.erase(found);
}

std::optional<std::string> ValueListRuntime::caption_text(const RuntimeValue& value) const {
  if (value.kind() == runtime_kind::text) return std::string(value.text());
  if (!value::is_reference_kind(value.value_kind())) return std::nullopt;
  value::V7Value scratch;
  const value::V7Value* own = value::restore_typed_v7_value(value, scratch);
  if (!own) return std::nullopt;
  if (own->has_reference && own->reference.empty) return std::string();
  std::optional<value::V7Value> resolved;
  if (presentation_resolver_)
    resolved = presentation_resolver_(value);
  else
    resolved = *own;
  if (!resolved) return std::nullopt;
  return checked_reference_presentation(own, *resolved);
}

std::string ValueListRuntime::default_presentation(const RuntimeValue& value) const {
  if (value::is_reference_kind(value.value_kind())) {
    if (std::optional<std::string> caption = caption_text(value)) return *caption;
  }
  switch (value.kind()) {
    case runtime_kind::object:
      return "<ссылка>";
    case runtime_kind::text:
      return std::string(value.text());
    case runtime_kind::integer:
      return std::to_string(value.integer());
    case runtime_kind::boolean:
      return value.boolean() ? "1" : "0";
    default:
      return std::string();
  }
}

RuntimeResponse ValueListRuntime::create_object(const RuntimeRequest&) {
  std::lock_guard<std::recursive_mutex> lock(storage_->mutex);
  const std::string id = scope_ + "/value-list/" + std::to_string(storage_->next_list_number++);
  storage_->lists.emplace(id, std::vector<ValueListItem>());
  std::optional<RuntimeValue> handle = make_value_list_handle(id, nullptr);
  if (!handle) return make_error_response("value-list-create-invalid");
  return make_value_response(std::move(*handle));
}

bool ValueListRuntime::create_from_items(std::vector<ValueListItem> items, RuntimeValue* output,
                                         std::string* error) {
  if (!output) return list_fail(error, "value-list-output-required");
  std::lock_guard<std::recursive_mutex> lock(storage_->mutex);
  const std::string id = scope_ + "/value-list/" + std::to_string(storage_->next_list_number++);
  storage_->lists.emplace(id, std::move(items));
  std::string bridge_error;
  std::optional<RuntimeValue> handle = make_value_list_handle(id, &bridge_error);
  if (!handle) {
    erase_list(id);
    if (error) *error = bridge_error.empty() ? "value-list-create-invalid" : bridge_error;
    return false;
  }
  *output = std::move(*handle);
  return true;
}

bool ValueListRuntime::store_output_list(std::vector<RuntimeValue> values, RuntimeValue* output,
                                         std::string* error) {
  if (!output) return list_fail(error, "value-list-output-required");
  std::vector<ValueListItem> items;
  items.reserve(values.size());
  for (RuntimeValue& value : values) {
    std::string presentation = default_presentation(value);
    items.push_back({std::move(value), std::move(presentation), false});
  }
  return create_from_items(std::move(items), output, error);
}

RuntimeResponse ValueListRuntime::create_from_arguments(
    const std::vector<RuntimeValue>& arguments) {
  std::vector<ValueListItem> items;
  for (const RuntimeValue& argument : arguments) {
    if (is_empty_runtime_value(argument)) continue;
    items.push_back({argument, default_presentation(argument), false});
  }
  RuntimeValue handle;
  std::string error;
  if (!create_from_items(std::move(items), &handle, &error))
    return make_error_response(error.empty() ? "value-list-create-invalid" : error);
  return make_value_response(std::move(handle));
}

bool ValueListRuntime::read_items_if_changed(const RuntimeValue& handle, bool has_known_revision,
                                             uint64_t known_revision,
                                             std::vector<ValueListItem>* items, uint64_t* revision,
                                             bool* changed) {
  if (!items || !revision || !changed || !is_list_handle(handle)) return false;
  std::lock_guard<std::recursive_mutex> lock(storage_->mutex);
  const std::vector<ValueListItem>* list = find_list(handle.text());
  if (!list) return false;
  *revision = storage_->revision;
  *changed = !(has_known_revision && known_revision == storage_->revision);
  items->clear();
  if (*changed) *items = *list;
  return true;
}

bool ValueListRuntime::save_list(const RuntimeValue& handle, SavedValue* target,
                                 std::string* error) {
  if (!target || !is_list_handle(handle)) return list_fail(error, "saved-value-list-required");
  std::lock_guard<std::recursive_mutex> lock(storage_->mutex);
  const std::vector<ValueListItem>* list = find_list(handle.text());
  if (!list) return list_fail(error, "runtime-object-scope-mismatch");
  target->value = value::V7Value();
  target->value.kind = value::kind::value_list;
  target->items.clear();
  for (const ValueListItem& item : *list) {
    SavedValue::ListItem saved;
    if (!value::restore_v7_value(item.value, &saved.value, error) ||
        saved.value.kind == value::kind::value_list || saved.value.kind == value::kind::value_table)
      return list_fail(error, "saved-value-nested-container-unsupported");
    saved.caption = item.presentation;
    saved.mark = item.check_mark;
    target->items.push_back(std::move(saved));
  }
  return true;
}

bool ValueListRuntime::convert_saved_items(const SavedValue& saved,
                                           std::vector<ValueListItem>& items,
                                           std::string* error) const {
  items.reserve(saved.items.size());
  for (const SavedValue::ListItem& item : saved.items) {
    RuntimeValue value;
    if (!value::retain_v7_value(item.value, &value, error)) return false;
    items.push_back({std::move(value), item.caption, item.mark});
  }
  return true;
}

bool ValueListRuntime::restore_saved_as_new(const SavedValue& saved, RuntimeValue* output,
                                            std::string* error) {
  if (!output || saved.value.kind != value::kind::value_list)
    return list_fail(error, "saved-value-list-required");
  std::lock_guard<std::recursive_mutex> lock(storage_->mutex);
  const std::string id = scope_ + "/value-list/" + std::to_string(storage_->next_list_number++);
  std::vector<ValueListItem> items;
  if (!convert_saved_items(saved, items, error)) return false;
  storage_->lists.emplace(id, std::move(items));
  std::optional<RuntimeValue> handle = make_value_list_handle(id, error);
  if (!handle) {
    erase_list(id);
    return list_fail(error, "value-list-create-invalid");
  }
  *output = std::move(*handle);
  return true;
}

bool ValueListRuntime::restore_saved_into(const RuntimeValue& handle, const SavedValue& saved,
                                          std::string* error) {
  if (saved.value.kind != value::kind::value_list || !is_list_handle(handle))
    return list_fail(error, "saved-value-list-required");
  std::lock_guard<std::recursive_mutex> lock(storage_->mutex);
  std::vector<ValueListItem>* list = find_list(handle.text());
  if (!list) return list_fail(error, "runtime-object-scope-mismatch");
  std::vector<ValueListItem> items;
  if (!convert_saved_items(saved, items, error)) return false;
  ++storage_->revision;
  *list = std::move(items);
  return true;
}

}  // namespace pelmora77::module

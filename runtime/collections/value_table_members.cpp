// Value table members that define columns, add, delete and move rows, position the current row
// and read or write single cells.
#include <algorithm>

#include "core/text/text.h"
#include "core/value/runtime/runtime_responses.h"
#include "core/value/runtime/runtime_value_compare.h"
#include "language/ir/lazy_binding_metrics.h"
#include "runtime/collections/value_table_runtime.h"
#include "runtime/registry/call_conventions.h"

namespace pelmora77::module {

namespace {

constexpr const char* kScopeMismatch = "runtime-object-scope-mismatch";

bool is_present(const std::vector<RuntimeValue>& arguments, size_t index) {
  return index < arguments.size() && arguments[index].kind() != runtime_kind::none;
}

bool given(const std::vector<RuntimeValue>& arguments, size_t index) {
  return index < arguments.size() && !(arguments[index].kind() == runtime_kind::none &&
                                       arguments[index].value_kind() == value::kind::undefined);
}

RuntimeResponse integer_response(int64_t value) {
  return make_value_response(RuntimeValue::from_integer(value));
}

RuntimeResponse set_out_argument(RuntimeResponse response, size_t position, RuntimeValue value,
                                 size_t argument_count) {
  if (response.out_arguments.size() < argument_count) response.out_arguments.resize(argument_count);
  if (response.optional_out_arguments.size() < argument_count)
    response.optional_out_arguments.resize(argument_count, true);
  if (position < argument_count) response.out_arguments[position] = std::move(value);
  response.out_arguments_set = true;
  return response;
}

bool is_value_table_handle(const RuntimeValue& value) {
  return value.kind() == runtime_kind::object && value.context() == "value_table";
}

}  // namespace

ValueTableRuntime::ValueTableRuntime(std::string scope_name,
                                     std::shared_ptr<ValueTableSessionStorage> storage)
    : scope_name_(std::move(scope_name)),
      storage_(storage ? std::move(storage) : std::make_shared<ValueTableSessionStorage>()) {}

RuntimeResponse ValueTableRuntime::create_table(const RuntimeRequest&) { return create_table(); }

RuntimeResponse ValueTableRuntime::create_table() { return storage_->create_table(scope_name_); }

// Columns and rows.

RuntimeResponse ValueTableRuntime::add_column(std::string_view table_id,
                                              const std::vector<RuntimeValue>& arguments,
                                              std::optional<uint32_t> position) {
  Snapshot* table = find_table(table_id);
  if (!table) return make_error_response(kScopeMismatch);
  const size_t count = table->column_count();
  std::string identifier;
  std::string identifier_text;
  if (is_present(arguments, 0)) {
    if (arguments[0].kind() != runtime_kind::text || arguments[0].text().empty())
      return make_error_response("value-table-column-identifier-invalid");
    identifier = valid_utf8_or_empty(arguments[0].text());
    identifier_text = std::string(arguments[0].text());
  } else {
    identifier = "anonymous-column-" + std::to_string(count + 1);
    identifier_text = identifier;
  }
  std::string caption = !arguments.empty() && arguments[0].kind() == runtime_kind::text
                            ? std::string(arguments[0].text())
                            : identifier;
  if (is_present(arguments, 4)) {
    if (arguments[4].kind() != runtime_kind::text)
      return make_error_response("value-table-column-caption-invalid");
    caption = std::string(arguments[4].text());
  }
  int64_t width = 0;
  if (is_present(arguments, 5) && (!integer_from_value(arguments[5], width) || width < 0))
    return make_error_response("value-table-column-width-invalid");
  std::string format;
  if (is_present(arguments, 6)) {
    if (arguments[6].kind() != runtime_kind::text)
      return make_error_response("value-table-column-format-invalid");
    format = std::string(arguments[6].text());
  }
  int64_t alignment = 0;
  if (is_present(arguments, 7) &&
      (!integer_from_value(arguments[7], alignment) || alignment < 0 || alignment > 3))
    return make_error_response("value-table-column-alignment-invalid");
  if (!value_table_schema_is_valid(*table))
    return make_error_response("value-table-schema-invalid");
  value_table_materialize_order(*table);
  const size_t at = position ? *position : count;
  if (at > count) return make_error_response("value-table-column-position-invalid");

  auto insert = [at](auto& list, auto value) {
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(value));
  };
  insert(table->identifiers, identifier);
  insert(table->identifier_texts, identifier_text);
  insert(table->captions, caption);
  insert(table->widths, width);
  table->visible.insert(table->visible.begin() + static_cast<std::ptrdiff_t>(at), true);
  for (uint32_t& entry : table->display_order) {
    if (entry >= at) ++entry;
  }
  const size_t order_at = std::min(at, table->display_order.size());
  table->display_order.insert(table->display_order.begin() + static_cast<std::ptrdiff_t>(order_at),
                              static_cast<uint32_t>(at));
  insert(table->type_names, arguments.size() > 1 && arguments[1].kind() == runtime_kind::text
                                ? std::string(arguments[1].text())
                                : std::string());
  int64_t length = 0;
  if (arguments.size() > 2 && !integer_from_value(arguments[2], length)) length = 0;
  int64_t precision = 0;
  if (arguments.size() > 3 && !integer_from_value(arguments[3], precision)) precision = 0;
  insert(table->lengths, length);
  insert(table->precisions, precision);
  insert(table->formats, format);
  insert(table->alignments, alignment);
  insert(table->image_settings, Snapshot::ImageSettings{});
  const RuntimeValue column_default =
      arguments.size() >= 2 ? value_table_column_default(arguments[1], type_value_resolver_)
                            : RuntimeValue();
  insert(table->default_values, column_default);
  for (auto& row : table->rows)
    row.insert(row.begin() + static_cast<std::ptrdiff_t>(at), column_default);
  if (!table->current_column && table->column_count() == 1) {
    table->current_column = 0;
  } else if (table->current_column && at <= *table->current_column) {
    ++*table->current_column;
  }
  ++table->content_revision;
  value_table_change_shape(*table);
  return integer_response(static_cast<int64_t>(at) + 1);
}

RuntimeResponse ValueTableRuntime::new_column(const RuntimeRequest& request) {
  return add_column(request.owner, request.arguments, std::nullopt);
}

RuntimeResponse ValueTableRuntime::set_column_parameters(const RuntimeRequest& request) {
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kScopeMismatch);
  const auto& a = request.arguments;
  if (!value_table_schema_is_valid(*table))
    return make_error_response("value-table-schema-invalid");
  const std::optional<uint32_t> column =
      a.empty() ? std::nullopt : resolve_value_table_column(a[0], *table);
  if (!column) return make_error_response("value-table-column-not-found");
  if (is_present(a, 1) && a[1].kind() != runtime_kind::text)
    return make_error_response("value-table-column-type-invalid");
  int64_t length = 0;
  int64_t precision = 0;
  int64_t width = 0;
  if (is_present(a, 2) && (!integer_from_value(a[2], length) || length < 0))
    return make_error_response("value-table-column-length-invalid");
  if (is_present(a, 3) && (!integer_from_value(a[3], precision) || precision < 0))
    return make_error_response("value-table-column-precision-invalid");
  if (is_present(a, 5) && (!integer_from_value(a[5], width) || width < 0))
    return make_error_response("value-table-column-width-invalid");
  if (is_present(a, 4) && a[4].kind() != runtime_kind::text)
    return make_error_response("value-table-column-caption-invalid");
  if (is_present(a, 6) && a[6].kind() != runtime_kind::text)
    return make_error_response("value-table-column-format-invalid");
  int64_t alignment = 0;
  if (is_present(a, 7) && (!integer_from_value(a[7], alignment) || alignment < 0 || alignment > 3))
    return make_error_response("value-table-column-alignment-invalid");
  const uint32_t c = *column;
  if (is_present(a, 1)) {
    table->type_names[c] = std::string(a[1].text());
    table->default_values[c] = value_table_column_default(a[1], type_value_resolver_);
  }
  if (is_present(a, 2)) table->lengths[c] = length;
  if (is_present(a, 3)) table->precisions[c] = precision;
  if (is_present(a, 4)) table->captions[c] = std::string(a[4].text());
  if (is_present(a, 5)) table->widths[c] = width;
  if (is_present(a, 6)) table->formats[c] = std::string(a[6].text());
  if (is_present(a, 7)) table->alignments[c] = alignment;
  ++table->content_revision;
  return make_value_response(RuntimeValue());
}

RuntimeResponse ValueTableRuntime::show_images(const RuntimeRequest& request) {
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kScopeMismatch);
  const auto& a = request.arguments;
  if (!value_table_schema_is_valid(*table))
    return make_error_response("value-table-schema-invalid");
  const std::optional<uint32_t> column =
      a.empty() ? std::nullopt : resolve_value_table_column(a[0], *table);
  if (!column) return make_error_response("value-table-column-not-found");
  int64_t first = 1;
  if (a.size() == 2 && is_present(a, 1)) {
    const std::optional<int64_t> exact = exact_integer_from_value(a[1]);
    if (!exact) return make_error_response("value-table-show-images-start-invalid");
    first = *exact;
  }
  const Snapshot::ImageSettings wanted{true, first};
  if (!(table->image_settings[*column] == wanted)) {
    table->image_settings[*column] = wanted;
    ++table->content_revision;
  }
  return integer_response(first);
}

RuntimeResponse ValueTableRuntime::row_count(const RuntimeRequest& request) {
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kScopeMismatch);
  const auto& a = request.arguments;
  const size_t old_count = table->row_count();
  if (!is_present(a, 0)) return integer_response(static_cast<int64_t>(old_count));
  int64_t wanted = 0;
  if (!integer_from_value(a[0], wanted) || wanted < 0)
    return make_error_response("value-table-row-count-invalid");
  // Row indexes are 32-bit; a count beyond them is refused rather than wrapped.
  if (static_cast<uint64_t>(wanted) > 0xFFFFFFFFull)
    return make_error_response("value-table-row-count-invalid");
  const size_t n = static_cast<size_t>(wanted);
  if (n == old_count) return integer_response(static_cast<int64_t>(old_count));
  if (n > old_count) {
    table->rows.reserve(n);
    table->row_ids.reserve(n);
    while (table->rows.size() < n) {
      table->rows.push_back(table->default_values);
      table->row_ids.push_back(storage_->take_row_id());
    }
  } else {
    table->rows.resize(n);
    table->row_ids.resize(n);
  }
  table->current_row = n > 0 ? std::optional<uint32_t>(static_cast<uint32_t>(n - 1)) : std::nullopt;
  storage_->close_selection(request.owner);
  ++table->content_revision;
  return integer_response(static_cast<int64_t>(old_count));
}

RuntimeResponse ValueTableRuntime::select_rows(const RuntimeRequest& request) {
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kScopeMismatch);
  storage_->open_selection(request.owner);
  return integer_response(table->rows.empty() ? 0 : 1);
}

RuntimeResponse ValueTableRuntime::row_number(const RuntimeRequest& request) {
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kScopeMismatch);
  return integer_response(table->current_row ? static_cast<int64_t>(*table->current_row) + 1 : 0);
}

RuntimeResponse ValueTableRuntime::set_value(const RuntimeRequest& request) {
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kScopeMismatch);
  const auto& a = request.arguments;
  if (a.size() != 3) return make_error_response("arity-mismatch");
  size_t row = 0;
  if (!argument_to_row_index(a[0], table->row_count(), row))
    return make_error_response("value-table-row-out-of-range");
  const std::optional<uint32_t> column = resolve_value_table_column(a[1], *table);
  if (!column) return make_error_response("value-table-column-not-found");
  std::optional<RuntimeValue> converted =
      convert_to_value_table_column(a[2], table->default_values[*column]);
  if (!converted) return make_error_response("value-table-column-type-conversion-invalid");
  table->rows[row][*column] = std::move(*converted);
  ++table->content_revision;
  return make_value_response(RuntimeValue());
}

RuntimeResponse ValueTableRuntime::append_empty_row(const RuntimeRequest& request) {
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kScopeMismatch);
  storage_->close_selection(request.owner);
  table->rows.push_back(table->default_values);
  table->row_ids.push_back(storage_->take_row_id());
  table->current_row = static_cast<uint32_t>(table->rows.size() - 1);
  ++table->content_revision;
  return integer_response(static_cast<int64_t>(table->rows.size()));
}

bool ValueTableRuntime::append_converted_row(const RuntimeValue& handle,
                                             std::vector<RuntimeValue> values, std::string* error) {
  if (error) error->clear();
  auto fail = [error](const char* code) {
    if (error) *error = code;
    return false;
  };
  Snapshot* table = is_value_table_handle(handle) ? find_table(handle.text()) : nullptr;
  if (!table) return fail(kScopeMismatch);
  if (values.size() != table->column_count()) return fail("value-table-append-row-arity-mismatch");
  for (size_t i = 0; i < values.size(); ++i) {
    std::optional<RuntimeValue> converted =
        convert_to_value_table_column(values[i], table->default_values[i]);
    if (!converted) return fail("value-table-column-type-conversion-invalid");
    values[i] = std::move(*converted);
  }
  storage_->close_selection(handle.text());
  table->rows.push_back(std::move(values));
  table->row_ids.push_back(storage_->take_row_id());
  table->current_row = static_cast<uint32_t>(table->rows.size() - 1);
  ++table->content_revision;
  storage_->advance_session_revision();
  return true;
}

bool ValueTableRuntime::append_column_values(const RuntimeValue& handle,
                                             std::vector<RuntimeValue> values, std::string* error) {
  auto fail = [error](std::string code) {
    if (error) *error = std::move(code);
    return false;
  };
  Snapshot* table = is_value_table_handle(handle) ? find_table(handle.text()) : nullptr;
  if (!table) return fail(kScopeMismatch);
  const std::string id(handle.text());
  RuntimeResponse added = add_column(id, {}, std::nullopt);
  if (!added.ok) return fail(added.code);
  RuntimeRequest append;
  append.owner = id;
  while (table->row_count() < values.size()) {
    RuntimeResponse row = append_empty_row(append);
    if (!row.ok) return fail(row.code);
  }
  const size_t column = table->column_count() - 1;
  for (size_t i = 0; i < values.size(); ++i) table->rows[i][column] = std::move(values[i]);
  ++table->content_revision;
  storage_->advance_session_revision();
  if (error) error->clear();
  return true;
}

bool ValueTableRuntime::set_current_row(const RuntimeValue& handle, uint32_t index,
                                        std::string* error) {
  Snapshot* table = is_value_table_handle(handle) ? find_table(handle.text()) : nullptr;
  if (!table) {
    if (error) *error = kScopeMismatch;
    return false;
  }
  if (index >= table->row_count()) {
    if (error) *error = "value-table-row-out-of-range";
    return false;
  }
  if (table->current_row != index) {
    table->current_row = index;
    ++table->content_revision;
  }
  if (error) error->clear();
  return true;
}

// Column members.

RuntimeResponse ValueTableRuntime::insert_column(const RuntimeRequest& request) {
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kScopeMismatch);
  const auto& a = request.arguments;
  size_t at = table->column_count();
  if (a.size() >= 2 && given(a, 1)) {
    int64_t position = 0;
    if (!integer_from_value(a[1], position) || position < 1)
      return make_error_response("value-table-column-position-invalid");
    at = std::min(static_cast<size_t>(std::min<int64_t>(position - 1, 0xFFFFFFFF)), at);
  }
  std::vector<RuntimeValue> arguments = a;
  if (arguments.size() > 1) arguments.erase(arguments.begin() + 1);
  return add_column(request.owner, arguments, static_cast<uint32_t>(at));
}

RuntimeResponse ValueTableRuntime::delete_column(const RuntimeRequest& request) {
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kScopeMismatch);
  const std::optional<uint32_t> column =
      request.arguments.empty() ? std::nullopt
                                : resolve_value_table_column(request.arguments[0], *table);
  if (!column || !value_table_schema_is_valid(*table))
    return make_error_response("value-table-column-not-found");
  const uint32_t c = *column;
  value_table_materialize_order(*table);
  auto erase = [c](auto& list) { list.erase(list.begin() + c); };
  erase(table->identifiers);
  erase(table->identifier_texts);
  erase(table->captions);
  erase(table->widths);
  erase(table->visible);
  erase(table->type_names);
  erase(table->lengths);
  erase(table->precisions);
  erase(table->formats);
  erase(table->alignments);
  erase(table->image_settings);
  erase(table->default_values);
  for (auto& row : table->rows) erase(row);
  std::vector<uint32_t> order;
  for (const uint32_t entry : table->display_order) {
    if (entry != c) order.push_back(entry > c ? entry - 1 : entry);
  }
  table->display_order = std::move(order);
  if (table->current_column) {
    if (c < *table->current_column) {
      --*table->current_column;
    } else if (c == *table->current_column) {
      if (table->column_count() == 0)
        table->current_column.reset();
      else
        table->current_column =
            std::min<uint32_t>(c, static_cast<uint32_t>(table->column_count() - 1));
    }
  }
  table->totals_cache.clear();
  ++table->content_revision;
  value_table_change_shape(*table);
  return make_value_response(RuntimeValue());
}

RuntimeResponse ValueTableRuntime::column_count(const RuntimeRequest& request) {
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kScopeMismatch);
  const size_t before = table->column_count();
  if (!given(request.arguments, 0)) return integer_response(static_cast<int64_t>(before));
  int64_t wanted = 0;
  if (!integer_from_value(request.arguments[0], wanted) || wanted < 0 || wanted > 0xFFFFFFFF)
    return make_error_response("value-table-column-count-invalid");
  const size_t k = static_cast<size_t>(wanted);
  while (table->column_count() < k) {
    RuntimeResponse added = add_column(request.owner, {}, std::nullopt);
    if (!added.ok) return added;
  }
  if (k < before) {
    value_table_materialize_order(*table);
    auto cut = [k](auto& list) { list.resize(k); };
    cut(table->identifiers);
    cut(table->identifier_texts);
    cut(table->captions);
    cut(table->widths);
    cut(table->visible);
    cut(table->type_names);
    cut(table->lengths);
    cut(table->precisions);
    cut(table->formats);
    cut(table->alignments);
    cut(table->image_settings);
    table->default_values.resize(k);
    for (auto& row : table->rows) row.resize(k);
    std::erase_if(table->display_order, [k](uint32_t entry) { return entry >= k; });
    if (table->current_column && *table->current_column >= k) {
      if (k == 0)
        table->current_column.reset();
      else
        table->current_column = static_cast<uint32_t>(k - 1);
    }
    table->totals_cache.clear();
    ++table->content_revision;
    value_table_change_shape(*table);
  }
  return integer_response(static_cast<int64_t>(before));
}

RuntimeResponse ValueTableRuntime::column_parameters(const RuntimeRequest& request) {
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kScopeMismatch);
  const auto& a = request.arguments;
  const std::optional<uint32_t> column =
      a.empty() ? std::nullopt : resolve_value_table_column(a[0], *table);
  if (!column) return make_error_response("value-table-column-not-found");
  const uint32_t c = *column;
  RuntimeResponse response =
      make_value_response(a[0].kind() == runtime_kind::integer
                              ? RuntimeValue::from_text(table->identifier_texts[c])
                              : RuntimeValue::from_integer(static_cast<int64_t>(c) + 1));
  auto text_of = [c](const std::vector<std::string>& list) {
    return RuntimeValue::from_text(c < list.size() ? list[c] : std::string());
  };
  auto number_of = [c](const std::vector<int64_t>& list) {
    return RuntimeValue::from_integer(c < list.size() ? list[c] : 0);
  };
  const RuntimeValue outputs[] = {text_of(table->type_names),   number_of(table->lengths),
                                  number_of(table->precisions), text_of(table->captions),
                                  number_of(table->widths),     text_of(table->formats),
                                  number_of(table->alignments)};
  for (size_t i = 1; i < a.size() && i < 8; ++i)
    response = set_out_argument(std::move(response), i, outputs[i - 1], a.size());
  return response;
}

RuntimeResponse ValueTableRuntime::column_visibility(const RuntimeRequest& request) {
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kScopeMismatch);
  const auto& a = request.arguments;
  if (!value_table_schema_is_valid(*table))
    return make_error_response("value-table-schema-invalid");
  if (a.empty() || a.size() > 3)
    return make_error_response("value-table-column-visibility-arity-mismatch");
  bool visible = true;
  if (a.size() >= 2 && given(a, 1)) {
    if (a[1].kind() == runtime_kind::integer)
      visible = a[1].integer() != 0;
    else if (a[1].kind() == runtime_kind::boolean)
      visible = a[1].boolean();
    else
      return make_error_response("value-table-column-visibility-invalid");
  }
  const bool writes = !request.result_expected || a.size() > 1;
  std::optional<size_t> move_to;
  if (a.size() == 3 && given(a, 2)) {
    int64_t position = 0;
    if (!integer_from_value(a[2], position) || position < 0)
      return make_error_response("value-table-column-visibility-position-invalid");
    if (position > 0)
      move_to = std::min(static_cast<size_t>(std::min<int64_t>(position - 1, 0xFFFFFFFF)),
                         table->column_count());
  }
  std::vector<uint32_t> columns;
  if (a[0].kind() == runtime_kind::integer) {
    const std::optional<uint32_t> column = resolve_value_table_column(a[0], *table);
    if (!column) return integer_response(-1);
    columns.push_back(*column);
  } else {
    const std::optional<std::vector<std::string>> names = parse_value_table_column_list(a[0]);
    if (!names) return make_error_response("value-table-column-not-found");
    for (const std::string& name : *names) {
      const std::optional<uint32_t> column = resolve_value_table_column_name(name, *table);
      if (!column) return integer_response(-1);
      if (std::find(columns.begin(), columns.end(), *column) == columns.end())
        columns.push_back(*column);
    }
    if (columns.empty()) return integer_response(0);
  }
  value_table_materialize_order(*table);
  const int64_t answer = table->visible[columns.front()] ? 1 : 0;
  bool changed = false;
  if (writes) {
    for (const uint32_t column : columns) {
      if (table->visible[column] != visible) {
        table->visible[column] = visible;
        changed = true;
      }
    }
  }
  if (visible && move_to) {
    std::vector<uint32_t> order;
    for (const uint32_t entry : table->display_order) {
      if (std::find(columns.begin(), columns.end(), entry) == columns.end()) order.push_back(entry);
    }
    const size_t at = std::min(*move_to, order.size());
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), columns.begin(), columns.end());
    if (order != table->display_order) {
      table->display_order = std::move(order);
      changed = true;
    }
  }
  if (changed) ++table->content_revision;
  return integer_response(answer);
}

RuntimeResponse ValueTableRuntime::current_column(const RuntimeRequest& request) {
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kScopeMismatch);
  const auto& a = request.arguments;
  if (a.size() >= 3) return make_error_response("value-table-current-column-arity-mismatch");
  std::optional<uint32_t> wanted;
  if (given(a, 0)) {
    wanted = resolve_value_table_column(a[0], *table);
    if (!wanted) return make_error_response("value-table-column-not-found");
  }
  if (table->current_column && *table->current_column >= table->column_count())
    table->current_column.reset();
  const std::optional<uint32_t> previous = table->current_column;
  if (wanted && table->current_column != wanted) {
    table->current_column = wanted;
    ++table->content_revision;
  }
  if (!table->current_column && table->column_count() > 0) {
    table->current_column = 0;
    ++table->content_revision;
  }
  RuntimeResponse response = make_value_response(
      RuntimeValue::from_text(previous ? table->identifier_texts[*previous] : std::string()));
  if (a.size() == 2)
    response = set_out_argument(std::move(response), 1,
                                RuntimeValue::from_integer(previous ? *previous + 1 : 0), 2);
  return response;
}

RuntimeResponse ValueTableRuntime::fix(const RuntimeRequest& request) {
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kScopeMismatch);
  const auto& a = request.arguments;
  int64_t rows = table->fixed_rows;
  int64_t columns = table->fixed_columns;
  if (given(a, 0)) {
    const std::optional<int64_t> value = exact_integer_from_value(a[0]);
    if (!value || *value < 0) return make_error_response("value-table-fix-rows-invalid");
    rows = *value;
  }
  if (given(a, 1)) {
    const std::optional<int64_t> value = exact_integer_from_value(a[1]);
    if (!value || *value < 0) return make_error_response("value-table-fix-columns-invalid");
    columns = *value;
  }
  if (rows != table->fixed_rows || columns != table->fixed_columns) {
    table->fixed_rows = rows;
    table->fixed_columns = columns;
    ++table->content_revision;
  }
  return make_value_response(RuntimeValue());
}

// Row editing.

RuntimeResponse ValueTableRuntime::new_row(const RuntimeRequest& request) {
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kScopeMismatch);
  size_t at = table->row_count();
  if (given(request.arguments, 0)) {
    const RuntimeValue& position = request.arguments[0];
    if (position.kind() != runtime_kind::integer || position.integer() < 1)
      return make_error_response("value-table-row-position-invalid");
    at = static_cast<size_t>(
        std::min<uint64_t>(static_cast<uint64_t>(position.integer() - 1), table->row_count()));
  }
  storage_->close_selection(request.owner);
  table->rows.insert(table->rows.begin() + static_cast<std::ptrdiff_t>(at), table->default_values);
  table->row_ids.insert(table->row_ids.begin() + static_cast<std::ptrdiff_t>(at),
                        storage_->take_row_id());
  table->current_row = static_cast<uint32_t>(at);
  ++table->content_revision;
  return integer_response(static_cast<int64_t>(at) + 1);
}

RuntimeResponse ValueTableRuntime::delete_row(const RuntimeRequest& request) {
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kScopeMismatch);
  const size_t count = table->row_count();
  size_t row = 0;
  if (request.arguments.empty()) {
    if (count == 0 && !table->current_row) return make_value_response(RuntimeValue());
    if (!table->has_valid_current_row())
      return make_error_response("value-table-current-row-unavailable");
    row = *table->current_row;
  } else if (!argument_to_row_index(request.arguments[0], count, row)) {
    return make_error_response("value-table-row-out-of-range");
  }
  table->rows.erase(table->rows.begin() + static_cast<std::ptrdiff_t>(row));
  table->row_ids.erase(table->row_ids.begin() + static_cast<std::ptrdiff_t>(row));
  if (table->rows.empty()) {
    table->current_row.reset();
  } else if (table->current_row) {
    if (row < *table->current_row)
      --*table->current_row;
    else if (row == *table->current_row && *table->current_row >= table->rows.size())
      table->current_row = static_cast<uint32_t>(table->rows.size() - 1);
  }
  if (uint32_t* cursor = storage_->find_selection(request.owner); cursor && row < *cursor)
    --*cursor;
  ++table->content_revision;
  storage_->advance_session_revision();
  return make_value_response(RuntimeValue());
}

RuntimeResponse ValueTableRuntime::delete_rows(const RuntimeRequest& request) {
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kScopeMismatch);
  table->rows.clear();
  table->row_ids.clear();
  table->current_row.reset();
  storage_->close_selection(request.owner);
  ++table->content_revision;
  return make_value_response(RuntimeValue());
}

RuntimeResponse ValueTableRuntime::clear(const RuntimeRequest& request) {
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kScopeMismatch);
  Snapshot emptied;
  emptied.fixed_rows = table->fixed_rows;
  emptied.fixed_columns = table->fixed_columns;
  emptied.instance_identity = table->instance_identity;
  emptied.content_revision = table->content_revision + 1;
  emptied.shape_generation = table->shape_generation;
  emptied.shape_lease = table->shape_lease;
  value_table_change_shape(emptied);
  *table = std::move(emptied);
  storage_->close_selection(request.owner);
  return make_value_response(RuntimeValue());
}

namespace {
void move_row_within(ValueTableSnapshot& table, size_t from, size_t to) {
  auto shift = [from, to](auto& list) {
    if (from < to)
      std::rotate(list.begin() + static_cast<std::ptrdiff_t>(from),
                  list.begin() + static_cast<std::ptrdiff_t>(from) + 1,
                  list.begin() + static_cast<std::ptrdiff_t>(to) + 1);
    else
      std::rotate(list.begin() + static_cast<std::ptrdiff_t>(to),
                  list.begin() + static_cast<std::ptrdiff_t>(from),
                  list.begin() + static_cast<std::ptrdiff_t>(from) + 1);
  };
  shift(table.rows);
  shift(table.row_ids);
  table.current_row = static_cast<uint32_t>(to);
  ++table.content_revision;
}
}  // namespace

RuntimeResponse ValueTableRuntime::shift_row(const RuntimeRequest& request) {
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kScopeMismatch);
  const auto& a = request.arguments;
  int64_t offset = 0;
  if (a.empty() || !integer_from_value(a[0], offset))
    return make_error_response("value-table-row-shift-invalid");
  size_t row = 0;
  if (a.size() == 2 && given(a, 1)) {
    if (!argument_to_row_index(a[1], table->row_count(), row))
      return make_error_response("value-table-row-out-of-range");
  } else {
    if (!table->has_valid_current_row())
      return make_error_response("value-table-current-row-unavailable");
    row = *table->current_row;
  }
  const int64_t last = static_cast<int64_t>(table->row_count()) - 1;
  int64_t target = static_cast<int64_t>(row);
  if (offset > 0)
    target = offset > last - target ? last : target + offset;
  else if (offset < 0)
    target = offset < -target ? 0 : target + offset;
  if (static_cast<size_t>(target) == row) return integer_response(static_cast<int64_t>(row) + 1);
  move_row_within(*table, row, static_cast<size_t>(target));
  storage_->close_selection(request.owner);
  return integer_response(target + 1);
}

bool ValueTableRuntime::move_row(const RuntimeValue& handle, uint32_t from, uint32_t to,
                                 std::string* error) {
  Snapshot* table = is_value_table_handle(handle) ? find_table(handle.text()) : nullptr;
  auto fail = [error](const char* code) {
    if (error) *error = code;
    return false;
  };
  if (!table) return fail(kScopeMismatch);
  if (from >= table->row_count() || to >= table->row_count())
    return fail("value-table-row-out-of-range");
  if (error) error->clear();
  if (from == to) return true;
  move_row_within(*table, from, to);
  storage_->close_selection(handle.text());
  storage_->advance_session_revision();
  return true;
}

// Current row, selection and cells.

RuntimeResponse ValueTableRuntime::current_row(const RuntimeRequest& request) {
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kScopeMismatch);
  const int64_t before = table->current_row ? static_cast<int64_t>(*table->current_row) + 1 : 0;
  if (request.arguments.empty()) return integer_response(before);
  const RuntimeValue& a = request.arguments[0];
  const bool unset = (a.kind() == runtime_kind::none) ||
                     (a.kind() == runtime_kind::integer && a.integer() == 0) ||
                     (a.kind() == runtime_kind::text && a.text().empty());
  if (unset) {
    if (table->current_row) {
      table->current_row.reset();
      ++table->content_revision;
    }
    return integer_response(before);
  }
  if (a.kind() != runtime_kind::integer || a.integer() < 0)
    return make_error_response("value-table-row-out-of-range");
  if (table->rows.empty()) return integer_response(before);
  size_t row = 0;
  if (!argument_to_row_index(a, table->row_count(), row))
    return make_error_response("value-table-row-out-of-range");
  if (table->current_row != row) {
    table->current_row = static_cast<uint32_t>(row);
    ++table->content_revision;
  }
  return integer_response(before);
}

RuntimeResponse ValueTableRuntime::next_row(const RuntimeRequest& request) {
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kScopeMismatch);
  uint32_t* cursor = storage_->find_selection(request.owner);
  if (!cursor) return make_error_response("value-table-selection-not-open");
  if (*cursor >= table->row_count()) return integer_response(0);
  table->current_row = (*cursor)++;
  return integer_response(1);
}

RuntimeResponse ValueTableRuntime::get_value(const RuntimeRequest& request) {
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kScopeMismatch);
  const auto& a = request.arguments;
  if (a.size() != 2) return make_error_response("arity-mismatch");
  size_t row = 0;
  if (!argument_to_row_index(a[0], table->row_count(), row))
    return make_error_response("value-table-row-out-of-range");
  const std::optional<uint32_t> column = resolve_value_table_column(a[1], *table);
  if (!column) return make_error_response("value-table-column-not-found");
  return make_value_response(table->rows[row][*column]);
}

RuntimeResponse ValueTableRuntime::find_value(const RuntimeRequest& request) {
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kScopeMismatch);
  const auto& a = request.arguments;
  if (a.empty()) return make_error_response("arity-mismatch");
  size_t first_row = 0;
  size_t end_row = table->row_count();
  if (a.size() >= 2 && a[1].kind() == runtime_kind::integer) {
    const int64_t row = a[1].integer();
    if (row < 0) return make_error_response("value-table-row-out-of-range");
    if (row > 0) {
      size_t index = 0;
      if (!argument_to_row_index(a[1], table->row_count(), index))
        return make_error_response("value-table-row-out-of-range");
      first_row = index;
      end_row = index + 1;
    }
  }
  size_t first_column = 0;
  size_t end_column = table->column_count();
  if (a.size() == 3 && given(a, 2) &&
      !(a[2].kind() == runtime_kind::integer && a[2].integer() == 0)) {
    const std::optional<uint32_t> column = resolve_value_table_column(a[2], *table);
    if (!column) return make_error_response("value-table-column-not-found");
    first_column = *column;
    end_column = *column + 1;
  }
  int64_t found_row = 0;
  int64_t found_column = 0;
  for (size_t r = first_row; r < end_row && found_row == 0; ++r) {
    for (size_t c = first_column; c < end_column; ++c) {
      if (runtime_values_equal(table->rows[r][c], a[0], true)) {
        found_row = static_cast<int64_t>(r) + 1;
        found_column = static_cast<int64_t>(c) + 1;
        break;
      }
    }
  }
  RuntimeResponse response = integer_response(found_row ? 1 : 0);
  if (a.size() >= 2)
    response =
        set_out_argument(std::move(response), 1, RuntimeValue::from_integer(found_row), a.size());
  if (a.size() == 3)
    response = set_out_argument(std::move(response), 2, RuntimeValue::from_integer(found_column),
                                a.size());
  return response;
}

RuntimeResponse ValueTableRuntime::dynamic_member(const RuntimeRequest& request) {
  if (request.kind != request_kind::object_member || request.name != "value_table")
    return RuntimeResponse();
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kScopeMismatch);
  if (request.member == "__append_row_tzprovodka") return append_posting_row(*table, request);
  const std::string_view name = request.member;
  if (name.empty() || !text::is_valid_utf8(name)) return RuntimeResponse();
  const auto found = std::find(table->identifiers.begin(), table->identifiers.end(), name);
  if (found == table->identifiers.end()) return RuntimeResponse();
  const size_t column = static_cast<size_t>(found - table->identifiers.begin());
  const auto& a = request.arguments;
  if (a.size() > 1) return make_error_response("value-table-dynamic-member-arity-mismatch");
  if (table->has_valid_current_row()) {
    RuntimeValue& cell = table->rows[*table->current_row][column];
    if (a.empty()) return make_value_response(cell);
    std::optional<RuntimeValue> converted =
        convert_to_value_table_column(a[0], table->default_values[column]);
    if (!converted) return make_error_response("value-table-column-type-conversion-invalid");
    cell = std::move(*converted);
    ++table->content_revision;
    storage_->advance_session_revision();
    return make_value_response(cell);
  }
  if (a.empty()) return make_value_response(table->default_values[column]);
  if (!table->rows.empty() || table->current_row)
    return make_error_response("value-table-current-row-unavailable");
  if (!convert_to_value_table_column(a[0], table->default_values[column]))
    return make_error_response("value-table-column-type-conversion-invalid");
  return make_value_response(table->default_values[column]);
}

bool bind_value_table_column(ValueTableRuntime& runtime, const RuntimeValue& handle,
                             std::string_view column_name, ValueTableRuntime::BoundColumnRead* out,
                             std::string* error) {
  constexpr uint32_t kColumnBindingMetric = 14;
  module_ir::record_lazy_binding_metric(kColumnBindingMetric);
  if (error) error->clear();
  auto fail = [error](const char* code) {
    if (error) *error = code;
    return false;
  };
  if (!out || !is_value_table_handle(handle)) return fail("posting-bound-column-target-invalid");
  ValueTableSnapshot* table = runtime.find_table(handle.text());
  if (!table) return fail(kScopeMismatch);
  const std::string name = valid_utf8_or_empty(column_name);
  const auto found = std::find(table->identifiers.begin(), table->identifiers.end(), name);
  if (found == table->identifiers.end()) return fail("value-table-column-not-found");
  out->table_id = std::string(handle.text());
  out->table = table;
  out->shape_lease = table->shape_lease;
  out->instance_identity = table->instance_identity;
  out->column = static_cast<uint32_t>(found - table->identifiers.begin());
  return true;
}

}  // namespace pelmora77::module

namespace pelmora77::module {

RuntimeResponse ValueTableRuntime::choose_row(const RuntimeRequest& request) {
  const auto& a = request.arguments;
  if (a.size() > 3) return make_error_response("value-table-choose-arity-mismatch");
  if (!selection_dialog_) return make_error_response("selection-dialog-unavailable");
  SelectionDialogRequest dialog;
  if (is_present(a, 1)) {
    if (a[1].kind() != runtime_kind::text)
      return make_error_response("value-table-choose-title-invalid");
    dialog.title = std::string(a[1].text());
  }
  if (is_present(a, 2)) {
    if (a[2].kind() != runtime_kind::integer || a[2].integer() < 0 || a[2].integer() > 4294967)
      return make_error_response("value-table-choose-timeout-invalid");
    dialog.timeout_milliseconds = a[2].integer() * 1000;
    dialog.has_timeout = true;
  }
  const Snapshot* live = find_table(request.owner);
  if (!live) return make_error_response(kScopeMismatch);
  const Snapshot shown = *live;
  if (!given(a, 0) || (a[0].kind() != runtime_kind::integer && is_empty_runtime_value(a[0]))) {
    dialog.initial_position = shown.current_row ? *shown.current_row + 1 : 0;
  } else if (a[0].kind() == runtime_kind::integer && a[0].integer() >= 0 &&
             static_cast<uint64_t>(a[0].integer()) <= shown.row_count()) {
    dialog.initial_position = static_cast<uint32_t>(a[0].integer());
  } else {
    return make_error_response("value-table-choose-position-invalid");
  }
  if (dialog.initial_position > shown.row_count())
    return make_error_response("value-table-choose-position-invalid");
  std::vector<uint32_t> columns;
  for (size_t i = 0; i < shown.column_count(); ++i) {
    const uint32_t column =
        shown.display_order.empty() ? static_cast<uint32_t>(i) : shown.display_order[i];
    if (column < shown.visible.size() && !shown.visible[column]) continue;
    columns.push_back(column);
    dialog.headers.push_back(
        {column < shown.captions.size() ? shown.captions[column] : shown.identifiers[column],
         column < shown.widths.size() ? shown.widths[column] : 0});
  }
  for (const auto& row : shown.rows) {
    std::vector<RuntimeValue> cells;
    cells.reserve(columns.size());
    for (const uint32_t column : columns) cells.push_back(row[column]);
    dialog.rows.push_back(std::move(cells));
  }
  const SelectionDialogResult result = selection_dialog_(dialog);
  if (!result.ok)
    return make_error_response(result.text.empty() ? "selection-dialog-failed" : result.text);
  if (result.status == 0 || result.status == -1) return integer_response(result.status);
  if (result.status != 1)
    return make_error_response(result.text.empty() ? "selection-dialog-failed" : result.text);
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kScopeMismatch);
  // The live table may have lost rows while the dialog was open.
  if (result.position < 1 || result.position > shown.row_count() ||
      result.position > table->row_count())
    return make_error_response("selection-dialog-position-invalid");
  const uint32_t index = result.position - 1;
  if (table->current_row != index) {
    table->current_row = index;
    ++table->content_revision;
  }
  RuntimeResponse response = integer_response(1);
  if (!a.empty())
    response = set_out_argument(std::move(response), 0, RuntimeValue::from_integer(result.position),
                                a.size());
  return response;
}

}  // namespace pelmora77::module

// Value table members that work on whole tables: grouping with sums, unload, fill and load, the
// sort by columns and the column total. Grouping sums and totals are exact decimals.
#include <algorithm>
#include <memory>
#include <unordered_map>

#include "core/text/text.h"
#include "core/value/applied/scalar_order.h"
#include "core/value/applied/value_reference.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/dates/calendar_date.h"
#include "core/value/runtime/runtime_responses.h"
#include "core/value/runtime/runtime_value_compare.h"
#include "runtime/collections/value_table_runtime.h"
#include "runtime/registry/call_conventions.h"

namespace pelmora77::module {

namespace {

constexpr const char* kTableScopeMismatch = "runtime-object-scope-mismatch";

bool is_given(const std::vector<RuntimeValue>& arguments, size_t index) {
  return index < arguments.size() && !(arguments[index].kind() == runtime_kind::none &&
                                       arguments[index].value_kind() == value::kind::undefined);
}

// Grouping keys.

uint32_t fnv1a(const void* data, size_t size, uint32_t hash = 0x811C9DC5u) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 16777619u;
  }
  return hash;
}

bool carries_reference(const RuntimeValue& value) {
  const value::SharedV7Value& typed = value.typed();
  return typed && typed->has_reference &&
         value::reference_is_well_formed(typed->kind, typed->reference);
}

}  // namespace

// A cell's hash agrees with the equality grouping uses: references compare by their reference
// (all land in one bucket chain, told apart by the equality), other values by kind and content.
uint32_t value_table_group_key_hash(const RuntimeValue& cell) {
  if (carries_reference(cell)) return 0x5EFEu;
  const uint32_t kind = static_cast<uint32_t>(cell.kind());
  switch (cell.kind()) {
    case runtime_kind::integer: {
      const int64_t integer = cell.integer();
      return fnv1a(&integer, sizeof integer, 0x811C9DC5u ^ kind);
    }
    case runtime_kind::boolean: {
      const unsigned char byte = cell.boolean() ? 1 : 0;
      return fnv1a(&byte, 1, 0x811C9DC5u ^ kind);
    }
    case runtime_kind::text:
    case runtime_kind::object: {
      const std::string_view text = cell.text();
      return fnv1a(text.data(), text.size(), 0x811C9DC5u ^ kind);
    }
    default:
      return kind;
  }
}

namespace {

uint32_t combine_hash(uint32_t seed, uint32_t h) {
  return seed ^ (h + 0x9E3779B9u + (seed << 6) + (seed >> 2));
}

// A running sum of one sum column of one group: integers while they fit, exact decimals after.
struct GroupSum {
  bool active = false;  // the group row's cell is a number
  bool integral = true;
  int64_t integer = 0;
  value::Decimal decimal;
};

bool add_to_sum(GroupSum& sum, const RuntimeValue& cell) {
  if (sum.integral && cell.kind() == runtime_kind::integer) {
    int64_t result = 0;
    if (!__builtin_add_overflow(sum.integer, cell.integer(), &result)) {
      sum.integer = result;
      return true;
    }
  }
  if (sum.integral) {
    const std::optional<value::Decimal> start =
        decimal_of_number_cell(RuntimeValue::from_integer(sum.integer));
    if (!start) return false;
    sum.decimal = *start;
    sum.integral = false;
  }
  const std::optional<value::Decimal> addend = decimal_from_number_value(cell);
  if (!addend) return false;
  return value::decimal_add(sum.decimal, *addend, sum.decimal);
}

// Sorting keys.

struct SortSpec {
  uint32_t column = 0;
  bool descending = false;
  bool by_internal_value = false;
};

struct SortKey {
  bool is_number = false;
  bool is_integer = false;  // the number is `integer` (a fast path of `number`)
  int64_t integer = 0;
  value::Decimal number;
  std::string_view text;
  std::string owned_text;
  std::unique_ptr<value::V7Value> internal_value;
  bool has_date = false;
  value::V7Date date;
};

bool split_sort_entry(std::string_view entry, const ValueTableSnapshot& table, SortSpec& spec) {
  std::string trimmed = trim_value_table_blanks(entry);
  std::string_view name = trimmed;
  bool plus = false;
  bool minus = false;
  bool star = false;
  auto take_mark = [&](char mark) {
    if (mark == '+') plus = true;
    if (mark == '-') minus = true;
    if (mark == '*') {
      if (star) return false;
      star = true;
    }
    return true;
  };
  auto is_mark = [](char c) { return c == '+' || c == '-' || c == '*'; };
  while (!name.empty() && is_mark(name.front())) {
    if (!take_mark(name.front())) return false;
    name.remove_prefix(1);
  }
  while (!name.empty() && is_mark(name.back())) {
    if (!take_mark(name.back())) return false;
    name.remove_suffix(1);
  }
  if (name.empty() || (plus && minus)) return false;
  if (name.find_first_of("+-") != std::string_view::npos) return false;
  const std::optional<uint32_t> column = resolve_value_table_column_name(name, table);
  if (!column) return false;
  spec = SortSpec{*column, minus, star};
  return true;
}

int compare_texts(std::string_view a, std::string_view b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

RuntimeResponse ValueTableRuntime::group_by(const RuntimeRequest& request) {
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kTableScopeMismatch);
  if (!value_table_schema_is_valid(*table))
    return make_error_response("value-table-schema-invalid");
  const auto& a = request.arguments;
  const std::optional<std::vector<std::string>> group_names =
      a.empty() ? std::nullopt : parse_value_table_column_list(a[0]);
  if (!group_names || group_names->empty())
    return make_error_response("value-table-collapse-group-required");
  std::vector<std::string> sum_names;
  if (a.size() == 2 && is_given(a, 1)) {
    std::optional<std::vector<std::string>> parsed = parse_value_table_column_list(a[1]);
    if (!parsed) return make_error_response("value-table-collapse-sum-columns-invalid");
    sum_names = std::move(*parsed);
  }
  std::vector<uint32_t> group_columns;
  for (const std::string& name : *group_names) {
    const std::optional<uint32_t> column = resolve_value_table_column_name(name, *table);
    if (column &&
        std::find(group_columns.begin(), group_columns.end(), *column) == group_columns.end())
      group_columns.push_back(*column);
  }
  if (group_columns.empty()) {
    std::string columns;
    for (size_t i = 0; i < table->identifiers.size(); ++i)
      columns += (i ? "," : "") + table->identifiers[i];
    return make_error_response(
        "value-table-collapse-group-required;arg-kind=" + std::to_string(a[0].kind()) +
        ";arg-text=" +
        std::string(a[0].kind() == runtime_kind::text ? a[0].text() : std::string_view()) +
        ";columns=" + columns);
  }
  std::vector<uint32_t> sum_columns;
  for (const std::string& name : sum_names) {
    const std::optional<uint32_t> column = resolve_value_table_column_name(name, *table);
    if (!column) continue;
    if (std::find(sum_columns.begin(), sum_columns.end(), *column) != sum_columns.end())
      return make_error_response("value-table-collapse-sum-column-invalid");
    sum_columns.push_back(*column);
  }

  // One pass: groups in the order first met, sums kept aside and written at the end.
  std::vector<size_t> group_rows;  // source row of each group's first row
  std::vector<GroupSum> sums;      // group-major, one per sum column
  std::unordered_map<uint32_t, std::vector<size_t>> buckets(8);
  buckets.max_load_factor(1.0f);
  const size_t sum_count = sum_columns.size();
  for (size_t r = 0; r < table->rows.size(); ++r) {
    const std::vector<RuntimeValue>& row = table->rows[r];
    uint32_t hash = 0;
    for (const uint32_t column : group_columns)
      hash = combine_hash(hash, value_table_group_key_hash(row[column]));
    std::vector<size_t>& candidates = buckets[hash];
    std::optional<size_t> group;
    for (const size_t candidate : candidates) {
      const std::vector<RuntimeValue>& first = table->rows[group_rows[candidate]];
      bool equal = true;
      for (const uint32_t column : group_columns) {
        if (!runtime_values_equal(first[column], row[column], false)) {
          equal = false;
          break;
        }
      }
      if (equal) {
        group = candidate;
        break;
      }
    }
    if (!group) {
      candidates.push_back(group_rows.size());
      group_rows.push_back(r);
      for (const uint32_t column : sum_columns) {
        GroupSum sum;
        const RuntimeValue& cell = row[column];
        sum.active = cell.value_kind() == value::kind::number;
        if (sum.active) {
          if (cell.kind() == runtime_kind::integer) {
            sum.integer = cell.integer();
          } else {
            const std::optional<value::Decimal> start = decimal_from_number_value(cell);
            if (!start) return make_error_response("value-table-collapse-sum-value-invalid");
            sum.integral = false;
            sum.decimal = *start;
          }
        }
        sums.push_back(std::move(sum));
      }
      continue;
    }
    for (size_t s = 0; s < sum_count; ++s) {
      GroupSum& sum = sums[*group * sum_count + s];
      const RuntimeValue& cell = row[sum_columns[s]];
      if (!sum.active || cell.value_kind() != value::kind::number) continue;
      if (!add_to_sum(sum, cell))
        return make_error_response("value-table-collapse-sum-value-invalid");
    }
  }
  std::vector<std::vector<RuntimeValue>> rows;
  rows.reserve(group_rows.size());
  for (size_t g = 0; g < group_rows.size(); ++g) {
    std::vector<RuntimeValue> row = table->rows[group_rows[g]];
    for (size_t s = 0; s < sum_count; ++s) {
      const GroupSum& sum = sums[g * sum_count + s];
      if (!sum.active) continue;
      if (sum.integral) {
        row[sum_columns[s]] = RuntimeValue::from_integer(sum.integer);
        continue;
      }
      std::optional<RuntimeValue> total = number_value_of_decimal(sum.decimal);
      if (!total) return make_error_response("value-table-collapse-sum-format-invalid");
      row[sum_columns[s]] = std::move(*total);
    }
    rows.push_back(std::move(row));
  }
  // Nothing of the table has changed so far; now the new state replaces the old one.
  Snapshot collapsed;
  collapsed.identifiers = std::move(table->identifiers);
  collapsed.identifier_texts = std::move(table->identifier_texts);
  collapsed.captions = std::move(table->captions);
  collapsed.widths = std::move(table->widths);
  collapsed.visible = std::move(table->visible);
  collapsed.display_order = std::move(table->display_order);
  collapsed.type_names = std::move(table->type_names);
  collapsed.lengths = std::move(table->lengths);
  collapsed.precisions = std::move(table->precisions);
  collapsed.formats = std::move(table->formats);
  collapsed.alignments = std::move(table->alignments);
  collapsed.image_settings = std::move(table->image_settings);
  collapsed.fixed_rows = table->fixed_rows;
  collapsed.fixed_columns = table->fixed_columns;
  collapsed.default_values = std::move(table->default_values);
  collapsed.current_column = table->current_column;
  collapsed.content_revision = table->content_revision + 1;
  collapsed.instance_identity = table->instance_identity;
  collapsed.rows = std::move(rows);
  collapsed.row_ids.reserve(collapsed.rows.size());
  for (size_t i = 0; i < collapsed.rows.size(); ++i)
    collapsed.row_ids.push_back(storage_->take_row_id());
  if (!collapsed.rows.empty()) collapsed.current_row = 0;
  value_table_materialize_order(collapsed);
  value_table_change_shape(*table);
  collapsed.shape_generation = table->shape_generation;
  *table = std::move(collapsed);
  storage_->close_selection(request.owner);
  return make_value_response(RuntimeValue());
}

RuntimeResponse ValueTableRuntime::unload(const RuntimeRequest& request) {
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kTableScopeMismatch);
  if (!value_table_schema_is_valid(*table))
    return make_error_response("value-table-schema-invalid");
  const auto& a = request.arguments;
  if (a.empty() || a.size() > 4) return make_error_response("value-table-unload-arity-mismatch");
  const size_t n = table->row_count();
  size_t start = 0;
  size_t end = n;
  size_t index = 0;
  if (is_given(a, 1)) {
    if (!argument_to_row_index(a[1], n, index))
      return make_error_response("value-table-unload-start-invalid");
    start = index;
  }
  if (is_given(a, 2)) {
    if (!argument_to_row_index(a[2], n, index))
      return make_error_response("value-table-unload-end-invalid");
    end = index + 1;
  }
  // A from-row after the to-row is refused, not read as an empty range.
  const bool range_given = is_given(a, 1) || is_given(a, 2);
  if (start > end || (range_given && start == end))
    return make_error_response("value-table-unload-range-invalid");
  std::vector<uint32_t> columns;
  if (is_given(a, 3)) {
    const std::optional<std::vector<std::string>> names = parse_value_table_column_list(a[3]);
    if (!names || names->empty()) return make_error_response("value-table-unload-columns-invalid");
    for (const std::string& name : *names) {
      const std::optional<uint32_t> column = resolve_value_table_column_name(name, *table);
      if (!column || std::find(columns.begin(), columns.end(), *column) != columns.end())
        return make_error_response("value-table-unload-column-not-found");
      columns.push_back(*column);
    }
  } else {
    for (size_t c = 0; c < table->column_count(); ++c) columns.push_back(static_cast<uint32_t>(c));
  }
  const RuntimeValue& target = a[0];
  if (target.kind() == runtime_kind::object && target.context() == "value_list") {
    if (columns.size() != 1) return make_error_response("value-table-unload-list-column-required");
    if (!list_unloader_) return make_error_response("value-table-unload-list-unavailable");
    std::vector<RuntimeValue> values;
    values.reserve(end - start);
    for (size_t r = start; r < end; ++r) values.push_back(table->rows[r][columns[0]]);
    std::string error;
    if (!list_unloader_(target, values, &error))
      return make_error_response(error.empty() ? "value-table-unload-list-invalid" : error);
    return make_value_response(target);
  }
  const bool to_table = target.kind() == runtime_kind::object && target.context() == "value_table";
  if (target.kind() != runtime_kind::none && !to_table)
    return make_error_response("value-table-unload-target-required");
  if (target.kind() == runtime_kind::none && target.value_kind() != value::kind::undefined &&
      target.value_kind() != value::kind::empty)
    return make_error_response("value-table-unload-target-required");
  Snapshot state;
  for (const uint32_t c : columns) {
    state.identifiers.push_back(table->identifiers[c]);
    state.identifier_texts.push_back(table->identifier_texts[c]);
    state.captions.push_back(table->captions[c]);
    state.widths.push_back(table->widths[c]);
    state.visible.push_back(table->visible[c]);
    state.type_names.push_back(table->type_names[c]);
    state.lengths.push_back(table->lengths[c]);
    state.precisions.push_back(table->precisions[c]);
    state.formats.push_back(table->formats[c]);
    state.alignments.push_back(table->alignments[c]);
    state.image_settings.push_back(table->image_settings[c]);
    state.default_values.push_back(table->default_values[c]);
  }
  state.rows.reserve(end - start);
  for (size_t r = start; r < end; ++r) {
    std::vector<RuntimeValue> row;
    row.reserve(columns.size());
    for (const uint32_t c : columns) row.push_back(table->rows[r][c]);
    state.rows.push_back(std::move(row));
  }
  value_table_materialize_order(state);
  RuntimeValue handle;
  std::string error;
  if (!to_table) {
    if (!storage_->restore_saved_table(std::move(state), &handle, nullptr, scope_name_, &error))
      return make_error_response(error.empty() ? "value-table-unload-create-failed" : error);
    RuntimeResponse response = make_value_response(RuntimeValue());
    response.out_arguments.resize(a.size());
    response.out_arguments[0] = std::move(handle);
    response.optional_out_arguments.assign(a.size(), true);
    response.out_arguments_set = true;
    return response;
  }
  if (!storage_->restore_saved_table(std::move(state), &handle, &target, scope_name_, &error))
    return make_error_response(error.empty() ? "value-table-unload-target-invalid" : error);
  return make_value_response(std::move(handle));
}

RuntimeResponse ValueTableRuntime::fill(const RuntimeRequest& request) {
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kTableScopeMismatch);
  const auto& a = request.arguments;
  if (a.empty() || a.size() > 4) return make_error_response("value-table-fill-arity-mismatch");
  const size_t n = table->row_count();
  int64_t start = 0;
  int64_t end = static_cast<int64_t>(n);
  if (is_given(a, 1)) {
    if (a[1].kind() != runtime_kind::integer || a[1].integer() < 1)
      return make_error_response("value-table-fill-start-invalid");
    start = a[1].integer() - 1;
  }
  if (is_given(a, 2)) {
    if (a[2].kind() != runtime_kind::integer || a[2].integer() < 1)
      return make_error_response("value-table-fill-end-invalid");
    end = a[2].integer();
  }
  if (start > static_cast<int64_t>(n) || start > end || end > static_cast<int64_t>(n))
    return make_error_response("value-table-fill-range-invalid");
  std::vector<uint32_t> columns;
  if (is_given(a, 3)) {
    const std::optional<std::vector<std::string>> names = parse_value_table_column_list(a[3]);
    if (!names || names->empty()) return make_error_response("value-table-fill-column-invalid");
    for (const std::string& name : *names) {
      const std::optional<uint32_t> column = resolve_value_table_column_name(name, *table);
      if (!column) return make_error_response("value-table-column-not-found");
      columns.push_back(*column);
    }
  } else {
    for (size_t c = 0; c < table->column_count(); ++c) columns.push_back(static_cast<uint32_t>(c));
  }
  std::vector<RuntimeValue> converted;
  for (const uint32_t c : columns) {
    std::optional<RuntimeValue> value =
        convert_to_value_table_column(a[0], table->default_values[c]);
    if (!value) return make_error_response("value-table-column-type-conversion-invalid");
    converted.push_back(std::move(*value));
  }
  for (int64_t r = start; r < end; ++r) {
    for (size_t i = 0; i < columns.size(); ++i)
      table->rows[static_cast<size_t>(r)][columns[i]] = converted[i];
  }
  if (start < end && !columns.empty()) ++table->content_revision;
  return make_value_response(RuntimeValue());
}

RuntimeResponse ValueTableRuntime::load(const RuntimeRequest& request) {
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kTableScopeMismatch);
  const Snapshot* source =
      request.arguments.size() == 1 ? storage_->find_by_value(request.arguments[0]) : nullptr;
  if (!source) return make_error_response("value-table-load-source-required");
  Snapshot copy = *source;
  copy.row_ids.clear();
  copy.current_row.reset();
  copy.content_revision = 0;
  const RuntimeValue target = ValueTableSessionStorage::make_handle(request.owner);
  RuntimeValue handle;
  std::string error;
  if (!storage_->restore_saved_table(std::move(copy), &handle, &target, scope_name_, &error))
    return make_error_response(error.empty() ? "value-table-load-failed" : error);
  return make_value_response(std::move(handle));
}

RuntimeResponse ValueTableRuntime::sort(const RuntimeRequest& request) {
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kTableScopeMismatch);
  const auto& a = request.arguments;
  bool by_date = false;
  if (a.size() == 2 && is_given(a, 1)) {
    int64_t flag = 0;
    if (!integer_from_value(a[1], flag) || (flag != 0 && flag != 1))
      return make_error_response("value-table-sort-documents-by-date-invalid");
    by_date = flag == 1;
  }
  if (a.empty() || a[0].kind() != runtime_kind::text)
    return make_error_response("value-table-column-not-found");
  std::vector<SortSpec> specs;
  std::string_view rest = a[0].text();
  while (true) {
    const size_t comma = rest.find(',');
    SortSpec spec;
    if (!split_sort_entry(rest.substr(0, comma), *table, spec))
      return make_error_response("value-table-column-not-found");
    specs.push_back(spec);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }

  const size_t n = table->row_count();
  const size_t width = specs.size();
  std::vector<SortKey> keys(n * width);
  for (size_t r = 0; r < n; ++r) {
    for (size_t s = 0; s < width; ++s) {
      const RuntimeValue& cell = table->rows[r][specs[s].column];
      SortKey& key = keys[r * width + s];
      const int32_t kind = cell.value_kind();
      if (by_date && kind == value::kind::document_reference) {
        auto restored = std::make_unique<value::V7Value>();
        if (!value::restore_v7_value(cell, restored.get()))
          return make_error_response("value-table-sort-internal-value-invalid");
        const bool empty = restored->has_reference && restored->reference.empty;
        key.internal_value = std::move(restored);
        if (empty) continue;
        if (!document_chronology_)
          return make_error_response("value-table-document-chronology-unavailable");
        const ValueTableDocumentChronology dated = document_chronology_(cell);
        if (!dated.is_document)
          return make_error_response("value-table-document-chronology-document-required");
        if (!dated.ok)
          return make_error_response(
              dated.error.empty() ? "value-table-document-chronology-unavailable" : dated.error);
        if (!value::is_valid_date(dated.date))
          return make_error_response("value-table-document-chronology-date-invalid");
        key.has_date = true;
        key.date = dated.date;
        continue;
      }
      if (specs[s].by_internal_value) {
        auto restored = std::make_unique<value::V7Value>();
        std::string error;
        if (!value::restore_v7_value(cell, restored.get(), &error) ||
            !value::is_ordered_kind(*restored))
          return make_error_response(error.empty() ? "value-table-sort-internal-value-invalid"
                                                   : error);
        key.internal_value = std::move(restored);
        continue;
      }
      if (kind == value::kind::number) {
        key.is_number = true;
        if (cell.kind() == runtime_kind::integer) {
          key.is_integer = true;
          key.integer = cell.integer();
          continue;
        }
        if (cell.kind() != runtime_kind::text || !parse_normal_decimal(cell.text(), key.number))
          return make_error_response("value-table-sort-number-invalid");
        continue;
      }
      if (value::is_reference_kind(kind) || kind == value::kind::account_chart) {
        const bool empty_reference =
            cell.text().empty() ||
            (cell.typed() && cell.typed()->has_reference && cell.typed()->reference.empty);
        if (empty_reference) continue;
        std::optional<value::V7Value> resolved;
        if (value_resolver_)
          resolved = value_resolver_(cell);
        else if (cell.typed())
          resolved = *cell.typed();
        std::optional<std::string> shown =
            resolved ? checked_reference_presentation(cell.typed().get(), *resolved) : std::nullopt;
        if (!shown) return make_error_response("value-table-sort-presentation-unavailable");
        key.owned_text = std::move(*shown);
        key.text = key.owned_text;
        continue;
      }
      key.text = cell.text();
    }
  }

  auto compare_keys = [](const SortKey& x, const SortKey& y, bool& comparable) {
    comparable = true;
    if (x.has_date && y.has_date) return value::compare_dates(x.date, y.date);
    if (x.internal_value && y.internal_value) {
      int32_t order = 0;
      if (!value::compare_v7_scalars(*x.internal_value, *y.internal_value, &order)) {
        comparable = false;
        return 0;
      }
      return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    if (x.is_number && y.is_number) {
      if (x.is_integer && y.is_integer)
        return x.integer < y.integer ? -1 : (x.integer > y.integer ? 1 : 0);
      const std::optional<value::Decimal> xi =
          x.is_integer ? decimal_of_number_cell(RuntimeValue::from_integer(x.integer))
                       : std::nullopt;
      const std::optional<value::Decimal> yi =
          y.is_integer ? decimal_of_number_cell(RuntimeValue::from_integer(y.integer))
                       : std::nullopt;
      return value::decimal_compare(xi ? *xi : x.number, yi ? *yi : y.number);
    }
    if (!x.is_number && !y.is_number) return compare_texts(x.text, y.text);
    return x.is_number ? -1 : 1;
  };
  std::vector<uint32_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t left, uint32_t right) {
    for (size_t s = 0; s < width; ++s) {
      bool comparable = true;
      const int c = compare_keys(keys[left * width + s], keys[right * width + s], comparable);
      if (!comparable) return false;
      if (c != 0) return specs[s].descending ? c > 0 : c < 0;
    }
    return false;
  });
  std::vector<std::vector<RuntimeValue>> rows;
  std::vector<uint64_t> row_ids;
  rows.reserve(n);
  row_ids.reserve(n);
  for (const uint32_t index : order) {
    rows.push_back(std::move(table->rows[index]));
    row_ids.push_back(table->row_ids[index]);
  }
  table->rows = std::move(rows);
  table->row_ids = std::move(row_ids);
  table->current_row = n > 0 ? std::optional<uint32_t>(0) : std::nullopt;
  storage_->close_selection(request.owner);
  ++table->content_revision;
  return make_value_response(RuntimeValue());
}

RuntimeResponse ValueTableRuntime::total(const RuntimeRequest& request) {
  if (request.arguments.size() != 1) return make_error_response("arity-mismatch");
  Snapshot* table = find_table(request.owner);
  if (!table) return make_error_response(kTableScopeMismatch);
  const std::optional<uint32_t> column = resolve_value_table_column(request.arguments[0], *table);
  if (!column) return make_error_response("value-table-column-not-found");
  return column_total(*table, *column);
}

RuntimeResponse ValueTableRuntime::column_total(Snapshot& table, uint32_t column) {
  const auto cached = table.totals_cache.find(column);
  if (cached != table.totals_cache.end() && cached->second.revision == table.content_revision)
    return make_value_response(cached->second.total);
  GroupSum sum;
  for (const auto& row : table.rows) {
    if (row.size() <= column) return make_error_response("posting-bound-shape-mismatch");
    const RuntimeValue& cell = row[column];
    const int32_t kind = cell.value_kind();
    if (kind == value::kind::undefined || kind == value::kind::empty) continue;
    if (kind != value::kind::number)
      return make_error_response("value-table-total-value-not-number");
    if (cell.kind() == runtime_kind::text && cell.text().empty()) continue;
    if (cell.kind() != runtime_kind::integer && cell.kind() != runtime_kind::text)
      return make_error_response("value-table-total-value-invalid");
    if (!sum.active) {
      sum.active = true;
      if (cell.kind() == runtime_kind::integer) {
        sum.integer = cell.integer();
        continue;
      }
      const std::optional<value::Decimal> start = decimal_of_number_cell(cell);
      if (!start) return make_error_response("value-table-total-value-invalid");
      sum.integral = false;
      sum.decimal = *start;
      continue;
    }
    if (!add_to_sum(sum, cell)) return make_error_response("value-table-total-value-invalid");
  }
  RuntimeValue result = RuntimeValue::from_integer(0);
  if (sum.active && sum.integral) {
    result = RuntimeValue::from_integer(sum.integer);
  } else if (sum.active) {
    std::optional<RuntimeValue> formatted = number_value_of_decimal(sum.decimal);
    if (!formatted) return make_error_response("value-table-total-format-invalid");
    result = std::move(*formatted);
  }
  table.totals_cache[column] = {table.content_revision, result};
  return make_value_response(std::move(result));
}

// Posting rows and bound reads.

namespace {
const std::vector<std::string>& posting_columns() {
  static const std::vector<std::string> kColumns = {"счет_дебета",
                                                    "субконто_дебета",
                                                    "счет_кредита",
                                                    "субконто_кредита",
                                                    "сумма",
                                                    "количество",
                                                    "валюта",
                                                    "сумма_вал",
                                                    "содержание",
                                                    "журнал",
                                                    "разделитель_учета",
                                                    "флагзаписатьпроводки",
                                                    "период"};
  return kColumns;
}
}  // namespace

RuntimeResponse ValueTableRuntime::append_posting_row(Snapshot& table,
                                                      const RuntimeRequest& request) {
  if (table.identifiers != posting_columns()) return RuntimeResponse();
  if (request.arguments.size() != 13)
    return make_error_response("value-table-append-row-arity-mismatch");
  std::string error;
  if (!append_converted_row(ValueTableSessionStorage::make_handle(request.owner), request.arguments,
                            &error))
    return make_error_response(error.empty() ? "value-table-append-row-failed" : error);
  return make_value_response(RuntimeValue::from_integer(static_cast<int64_t>(table.row_count())));
}

ValueTableRuntime::Snapshot* ValueTableRuntime::bound_table(const BoundColumnRead& read,
                                                            std::string& failure) {
  Snapshot* table = read.table ? read.table : find_table(read.table_id);
  if (!read.shape_lease || !read.shape_lease->valid) {
    failure = "posting-bound-shape-mismatch";
    return nullptr;
  }
  if (!table || read.instance_identity == 0 || read.instance_identity != table->instance_identity) {
    failure = "posting-bound-instance-mismatch";
    return nullptr;
  }
  if (read.column >= table->column_count()) {
    failure = "posting-bound-shape-mismatch";
    return nullptr;
  }
  return table;
}

RuntimeResponse ValueTableRuntime::read_bound_current(const BoundColumnRead& read) {
  std::string failure;
  Snapshot* table = bound_table(read, failure);
  if (!table) return make_error_response(failure);
  if (read.column >= table->default_values.size())
    return make_error_response("posting-bound-shape-mismatch");
  if (!table->has_valid_current_row())
    return make_value_response(table->default_values[read.column]);
  const std::vector<RuntimeValue>& row = table->rows[*table->current_row];
  if (read.column >= row.size()) return make_error_response("posting-bound-shape-mismatch");
  return make_value_response(row[read.column]);
}

RuntimeResponse ValueTableRuntime::read_bound_row(const BoundColumnRead& read,
                                                  const RuntimeValue& row_number) {
  std::string failure;
  Snapshot* table = bound_table(read, failure);
  if (!table) return make_error_response(failure);
  size_t index = 0;
  if (!argument_to_row_index(row_number, table->row_count(), index))
    return make_error_response("value-table-row-out-of-range");
  const std::vector<RuntimeValue>& row = table->rows[index];
  if (read.column >= row.size()) return make_error_response("posting-bound-shape-mismatch");
  return make_value_response(row[read.column]);
}

RuntimeResponse ValueTableRuntime::bound_column_total(const BoundColumnRead& read) {
  std::string failure;
  Snapshot* table = bound_table(read, failure);
  if (!table) return make_error_response(failure);
  return column_total(*table, read.column);
}

}  // namespace pelmora77::module

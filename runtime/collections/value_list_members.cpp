// Value list members: adding, inserting, overwriting, moving, marking and removing items, the
// current item, membership and search, unload, the two sorts, the separated-string form and
// the choice dialogs.
#include <algorithm>
#include <limits>

#include "core/value/applied/scalar_order.h"
#include "core/value/applied/value_date_number.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/dates/calendar_date.h"
#include "core/value/numbers/decimal.h"
#include "core/value/runtime/runtime_responses.h"
#include "core/value/runtime/runtime_value_compare.h"
#include "runtime/collections/value_list_runtime.h"
#include "runtime/collections/value_table_state.h"
#include "runtime/registry/call_conventions.h"

namespace pelmora77::module {

namespace {

constexpr const char* kListScopeMismatch = "runtime-object-scope-mismatch";

bool list_argument_absent(const std::vector<RuntimeValue>& arguments, size_t index) {
  return index >= arguments.size() || arguments[index].kind() == runtime_kind::none;
}

RuntimeResponse list_integer(int64_t value) {
  return make_value_response(RuntimeValue::from_integer(value));
}

RuntimeResponse list_nothing() { return make_value_response(RuntimeValue()); }

// An integer p with 1 <= p <= count + 1, as the index p - 1.
bool insertable_position(const RuntimeValue& value, size_t count, size_t& index) {
  if (value.kind() != runtime_kind::integer || value.integer() < 1 ||
      static_cast<uint64_t>(value.integer()) > static_cast<uint64_t>(count) + 1)
    return false;
  index = static_cast<size_t>(value.integer() - 1);
  return true;
}

bool repetition_count(const RuntimeValue& value, uint64_t& count) {
  if (value.kind() != runtime_kind::integer || value.integer() < 1 ||
      value.integer() > 0xFFFFFFFFll)
    return false;
  count = static_cast<uint64_t>(value.integer());
  return true;
}

// The largest item count a list may reach: far below what the vector could address, so that
// a repetition count cannot exhaust memory silently on a 32-bit process.
constexpr uint64_t kMaxListItems = 0x0FFFFFFFull;

}  // namespace

RuntimeResponse ValueListRuntime::add_value(const RuntimeRequest& request) {
  std::lock_guard<std::recursive_mutex> lock(storage_->mutex);
  std::vector<ValueListItem>* list = find_list(request.owner);
  if (!list) return make_error_response(kListScopeMismatch);
  const auto& a = request.arguments;
  if (a.empty() || a.size() > 2) return make_error_response("arity-mismatch");
  std::string presentation = a.size() == 2 && a[1].kind() == runtime_kind::text
                                 ? std::string(a[1].text())
                                 : default_presentation(a[0]);
  ++storage_->revision;
  list->push_back({a[0], std::move(presentation), false});
  return list_integer(static_cast<int64_t>(list->size()));
}

RuntimeResponse ValueListRuntime::remove_all(const RuntimeRequest& request) {
  std::lock_guard<std::recursive_mutex> lock(storage_->mutex);
  std::vector<ValueListItem>* list = find_list(request.owner);
  if (!list) return make_error_response(kListScopeMismatch);
  ++storage_->revision;
  list->clear();
  storage_->current_positions[request.owner] = 0;
  return list_nothing();
}

RuntimeResponse ValueListRuntime::remove_value(const RuntimeRequest& request) {
  std::lock_guard<std::recursive_mutex> lock(storage_->mutex);
  std::vector<ValueListItem>* list = find_list(request.owner);
  if (!list) return make_error_response(kListScopeMismatch);
  const auto& a = request.arguments;
  if (a.empty() || a.size() > 2) return make_error_response("value-list-index-out-of-range");
  size_t index = 0;
  if (!argument_to_row_index(a[0], list->size(), index))
    return make_error_response("value-list-index-out-of-range");
  uint64_t count = 1;
  if (!list_argument_absent(a, 1)) {
    if (a[1].kind() != runtime_kind::integer || a[1].integer() < 1)
      return make_error_response("value-list-repetition-count-invalid");
    count = static_cast<uint64_t>(a[1].integer());
  }
  if (count > list->size() - index)
    return make_error_response("value-list-repetition-count-invalid");
  ++storage_->revision;
  list->erase(list->begin() + static_cast<std::ptrdiff_t>(index),
              list->begin() + static_cast<std::ptrdiff_t>(index + count));
  uint32_t& current = storage_->current_positions[request.owner];
  if (index + count < current)
    current -= static_cast<uint32_t>(count);
  else if (current >= index + 1)
    current = static_cast<uint32_t>(std::min<size_t>(index + 1, list->size()));
  return list_nothing();
}

RuntimeResponse ValueListRuntime::move_value(const RuntimeRequest& request) {
  const auto& a = request.arguments;
  if (a.size() != 2 || a[0].kind() != runtime_kind::integer)
    return make_error_response("value-list-move-arguments-invalid");
  std::lock_guard<std::recursive_mutex> lock(storage_->mutex);
  std::vector<ValueListItem>* list = find_list(request.owner);
  if (!list) return make_error_response(kListScopeMismatch);
  size_t index = 0;
  if (!argument_to_row_index(a[1], list->size(), index))
    return make_error_response("value-list-index-out-of-range");
  const int64_t last = static_cast<int64_t>(list->size()) - 1;
  const int64_t shift = a[0].integer();
  int64_t target = static_cast<int64_t>(index);
  if (shift > 0)
    target = shift > last - target ? last : target + shift;
  else if (shift < 0)
    target = shift < -target ? 0 : target + shift;
  const size_t to = static_cast<size_t>(target);
  if (to == index) return list_nothing();
  const auto current = storage_->current_positions.find(request.owner);
  if (current != storage_->current_positions.end() && current->second >= 1 &&
      current->second <= list->size()) {
    const size_t u = current->second - 1;
    size_t moved = u;
    if (u == index)
      moved = to;
    else if (index < u && u <= to)
      moved = u - 1;
    else if (to <= u && u < index)
      moved = u + 1;
    current->second = static_cast<uint32_t>(moved + 1);
  }
  ++storage_->revision;
  ValueListItem item = std::move((*list)[index]);
  list->erase(list->begin() + static_cast<std::ptrdiff_t>(index));
  list->insert(list->begin() + static_cast<std::ptrdiff_t>(to), std::move(item));
  return list_nothing();
}

RuntimeResponse ValueListRuntime::current_item(const RuntimeRequest& request) {
  std::lock_guard<std::recursive_mutex> lock(storage_->mutex);
  std::vector<ValueListItem>* list = find_list(request.owner);
  if (!list) return make_error_response(kListScopeMismatch);
  const auto& a = request.arguments;
  if (a.size() > 1) return make_error_response("value-list-current-arity-mismatch");
  const auto found = storage_->current_positions.find(request.owner);
  const uint32_t before = found == storage_->current_positions.end() ? 0 : found->second;
  if (a.empty()) return list_integer(before);
  const RuntimeValue& position = a[0];
  uint32_t written = 0;
  const bool clears = position.kind() == runtime_kind::none ||
                      (position.kind() == runtime_kind::integer && position.integer() == 0) ||
                      (position.kind() == runtime_kind::text && position.text().empty());
  if (!clears) {
    if (list->empty()) {
      if (position.kind() != runtime_kind::integer)
        return make_error_response("value-list-index-out-of-range");
    } else {
      size_t index = 0;
      if (!argument_to_row_index(position, list->size(), index))
        return make_error_response("value-list-index-out-of-range");
      written = static_cast<uint32_t>(index + 1);
    }
  }
  storage_->current_positions[request.owner] = written;
  return list_integer(before);
}

RuntimeResponse ValueListRuntime::check(const RuntimeRequest& request) {
  std::lock_guard<std::recursive_mutex> lock(storage_->mutex);
  std::vector<ValueListItem>* list = find_list(request.owner);
  if (!list) return make_error_response(kListScopeMismatch);
  const auto& a = request.arguments;
  if (a.empty() || a.size() > 2) return make_error_response("value-list-mark-arity-mismatch");
  const bool reading = list_argument_absent(a, 1);
  if (reading && a[0].kind() == runtime_kind::integer && a[0].integer() == 0)
    return list_integer(0);
  size_t index = 0;
  if (!argument_to_row_index(a[0], list->size(), index))
    return make_error_response("value-list-index-out-of-range");
  ValueListItem& item = (*list)[index];
  if (reading) return list_integer(item.check_mark ? 1 : 0);
  value::V7Value scratch;
  const value::V7Value* mark = value::restore_typed_v7_value(a[1], scratch);
  bool marked = false;
  value::Decimal number;
  if (mark && mark->kind == value::kind::boolean) {
    marked = mark->boolean;
  } else if (mark && value::read_number_value(*mark, number)) {
    if (value::decimal_is_zero(number))
      marked = false;
    else if (value::decimal_compare(number, value::Decimal(false, "1", 0)) == 0)
      marked = true;
    else
      return make_error_response("value-list-mark-required");
  } else {
    return make_error_response("value-list-mark-required");
  }
  const bool previous = item.check_mark;
  ++storage_->revision;
  item.check_mark = marked;
  return list_integer(previous ? 1 : 0);
}

RuntimeResponse ValueListRuntime::unload(const RuntimeRequest& request) {
  std::lock_guard<std::recursive_mutex> lock(storage_->mutex);
  std::vector<ValueListItem>* list = find_list(request.owner);
  if (!list) return make_error_response(kListScopeMismatch);
  const auto& a = request.arguments;
  if (a.empty() || a.size() > 3) return make_error_response("value-list-unload-arity-mismatch");
  size_t start = 0;
  if (!list_argument_absent(a, 1)) {
    if (a[1].kind() != runtime_kind::integer)
      return make_error_response("value-list-unload-start-required");
    if (a[1].integer() < 1 || static_cast<uint64_t>(a[1].integer()) > list->size() + 1)
      return make_error_response("value-list-index-out-of-range");
    start = static_cast<size_t>(a[1].integer() - 1);
  }
  size_t count = list->size() - start;
  if (!list_argument_absent(a, 2)) {
    if (a[2].kind() != runtime_kind::integer || a[2].integer() < 0)
      return make_error_response("value-list-unload-count-required");
    count = std::min<uint64_t>(static_cast<uint64_t>(a[2].integer()), count);
  }
  SavedValue saved;
  saved.value.kind = value::kind::value_list;
  std::vector<RuntimeValue> values;
  for (size_t i = start; i < start + count; ++i) {
    const ValueListItem& item = (*list)[i];
    SavedValue::ListItem entry;
    std::string error;
    if (!value::restore_v7_value(item.value, &entry.value, &error) ||
        entry.value.kind == value::kind::value_list || entry.value.kind == value::kind::value_table)
      return make_error_response(error.empty() ? "value-list-unload-value-unsupported" : error);
    entry.caption = item.presentation;
    entry.mark = item.check_mark;
    saved.items.push_back(std::move(entry));
    values.push_back(item.value);
  }
  const RuntimeValue& target = a[0];
  std::string error;
  if (target.kind() == runtime_kind::object && target.context() == "value_table") {
    if (!value_table_service_) return make_error_response("value-list-unload-table-unavailable");
    if (!value_table_service_(target, std::move(values), &error))
      return make_error_response(error.empty() ? "value-list-unload-table-invalid" : error);
    return make_value_response(target);
  }
  if (target.kind() == runtime_kind::none && target.value_kind() == value::kind::undefined) {
    RuntimeValue created;
    if (!restore_saved_as_new(saved, &created, &error))
      return make_error_response(error.empty() ? "value-list-unload-create-failed" : error);
    RuntimeResponse response = list_nothing();
    response.out_arguments.resize(a.size());
    response.out_arguments[0] = std::move(created);
    response.optional_out_arguments.assign(a.size(), true);
    response.out_arguments_set = true;
    return response;
  }
  if (target.kind() == runtime_kind::object && target.context() == "value_list") {
    if (!restore_saved_into(target, saved, &error))
      return make_error_response(error.empty() ? "value-list-unload-target-invalid" : error);
    return make_value_response(target);
  }
  return make_error_response("value-list-unload-target-required");
}

RuntimeResponse ValueListRuntime::find_value(const RuntimeRequest& request) {
  std::lock_guard<std::recursive_mutex> lock(storage_->mutex);
  std::vector<ValueListItem>* list = find_list(request.owner);
  if (!list) return make_error_response(kListScopeMismatch);
  if (request.arguments.size() != 1) return make_error_response("value-list-find-arity-mismatch");
  for (size_t i = 0; i < list->size(); ++i) {
    if (runtime_values_equal((*list)[i].value, request.arguments[0], true))
      return list_integer(static_cast<int64_t>(i) + 1);
  }
  return list_integer(0);
}

RuntimeResponse ValueListRuntime::belongs(const RuntimeRequest& request) {
  if (request.arguments.size() != 1) return make_error_response("value-list-belong-arity-mismatch");
  std::vector<RuntimeValue> values;
  {
    std::lock_guard<std::recursive_mutex> lock(storage_->mutex);
    std::vector<ValueListItem>* list = find_list(request.owner);
    if (!list) return make_error_response(kListScopeMismatch);
    for (const ValueListItem& item : *list) values.push_back(item.value);
  }
  const RuntimeValue& wanted = request.arguments[0];
  for (const RuntimeValue& value : values) {
    if (runtime_values_equal(wanted, value, true)) return list_integer(1);
    if (!group_membership_) continue;
    const ValueListGroupMembership membership = group_membership_(wanted, value);
    if (membership.handled && !membership.ok)
      return make_error_response(membership.error.empty() ? "catalog-membership-failed"
                                                          : membership.error);
    if (membership.handled && membership.member) return list_integer(1);
  }
  return list_integer(0);
}

RuntimeResponse ValueListRuntime::set_by_caption(const RuntimeRequest& request) {
  const auto& a = request.arguments;
  if (a.empty() || a.size() > 2) return make_error_response("value-list-set-arity-mismatch");
  const std::optional<std::string> caption = caption_text(a[0]);
  if (!caption) return make_error_response("value-list-set-caption-required");
  std::lock_guard<std::recursive_mutex> lock(storage_->mutex);
  std::vector<ValueListItem>* list = find_list(request.owner);
  if (!list) return make_error_response(kListScopeMismatch);
  RuntimeValue value = a.size() == 2 ? a[1] : RuntimeValue();
  ++storage_->revision;
  for (ValueListItem& item : *list) {
    if (item.presentation == *caption) {
      item.value = std::move(value);
      return list_nothing();
    }
  }
  list->push_back({std::move(value), *caption, false});
  return list_nothing();
}

namespace {

// The caption and repetition count shared by ВставитьЗначение and УстановитьЗначение.
std::optional<RuntimeResponse> read_caption_and_count(const ValueListRuntime& runtime,
                                                      const std::vector<RuntimeValue>& a,
                                                      std::string& caption, uint64_t& count) {
  if (a.size() < 3 || a[2].kind() == runtime_kind::none) {
    caption = runtime.default_presentation(a[1]);
  } else if (a[2].kind() == runtime_kind::text) {
    caption = std::string(a[2].text());
  } else {
    return make_error_response("value-list-caption-required");
  }
  count = 1;
  if (a.size() >= 4 && a[3].kind() != runtime_kind::none && !repetition_count(a[3], count))
    return make_error_response("value-list-repetition-count-invalid");
  return std::nullopt;
}

}  // namespace

RuntimeResponse ValueListRuntime::insert_value(const RuntimeRequest& request) {
  std::lock_guard<std::recursive_mutex> lock(storage_->mutex);
  std::vector<ValueListItem>* list = find_list(request.owner);
  if (!list) return make_error_response(kListScopeMismatch);
  const auto& a = request.arguments;
  if (a.size() < 2 || a.size() > 4)
    return make_error_response("value-list-insert-arguments-invalid");
  size_t index = 0;
  if (!insertable_position(a[0], list->size(), index))
    return make_error_response("value-list-index-out-of-range");
  std::string caption;
  uint64_t count = 1;
  if (std::optional<RuntimeResponse> failure = read_caption_and_count(*this, a, caption, count))
    return std::move(*failure);
  if (list->size() + count > kMaxListItems)
    return make_error_response("value-list-repetition-count-invalid");
  ++storage_->revision;
  list->insert(list->begin() + static_cast<std::ptrdiff_t>(index), static_cast<size_t>(count),
               ValueListItem{a[1], caption, false});
  return list_nothing();
}

RuntimeResponse ValueListRuntime::set_value(const RuntimeRequest& request) {
  std::lock_guard<std::recursive_mutex> lock(storage_->mutex);
  std::vector<ValueListItem>* list = find_list(request.owner);
  if (!list) return make_error_response(kListScopeMismatch);
  const auto& a = request.arguments;
  if (a.size() < 2 || a.size() > 4)
    return make_error_response("value-list-set-value-arity-mismatch");
  size_t start = 0;
  if (!insertable_position(a[0], list->size(), start))
    return make_error_response("value-list-index-out-of-range");
  std::string caption;
  uint64_t count = 1;
  if (std::optional<RuntimeResponse> failure = read_caption_and_count(*this, a, caption, count))
    return std::move(*failure);
  const uint64_t overwritten = std::min<uint64_t>(count, list->size() - start);
  const uint64_t appended = count - overwritten;
  if (list->size() + appended > kMaxListItems)
    return make_error_response("value-list-repetition-count-invalid");
  ++storage_->revision;
  for (uint64_t i = 0; i < overwritten; ++i) {
    ValueListItem& item = (*list)[start + static_cast<size_t>(i)];
    item.value = a[1];
    item.presentation = caption;
  }
  list->insert(list->end(), static_cast<size_t>(appended), ValueListItem{a[1], caption, false});
  return list_nothing();
}

RuntimeResponse ValueListRuntime::sort_by_presentation(const RuntimeRequest& request) {
  const auto& a = request.arguments;
  if (a.size() > 1) return make_error_response("value-list-sort-arity-mismatch");
  bool descending = false;
  if (!list_argument_absent(a, 0)) {
    if (a[0].kind() != runtime_kind::integer)
      return make_error_response("value-list-sort-direction-invalid");
    descending = a[0].integer() != 0;
  }
  std::lock_guard<std::recursive_mutex> lock(storage_->mutex);
  std::vector<ValueListItem>* list = find_list(request.owner);
  if (!list) return make_error_response(kListScopeMismatch);
  ++storage_->revision;
  std::stable_sort(
      list->begin(), list->end(), [descending](const ValueListItem& x, const ValueListItem& y) {
        return descending ? y.presentation < x.presentation : x.presentation < y.presentation;
      });
  return list_nothing();
}

RuntimeResponse ValueListRuntime::sort(const RuntimeRequest& request) {
  const auto& a = request.arguments;
  if (a.size() > 2) return make_error_response("value-list-sort-arity-mismatch");
  bool descending = false;
  if (!list_argument_absent(a, 0)) {
    if (a[0].kind() != runtime_kind::integer)
      return make_error_response("value-list-sort-direction-invalid");
    descending = a[0].integer() != 0;
  }
  bool by_date = false;
  if (!list_argument_absent(a, 1)) {
    if (a[1].kind() != runtime_kind::integer || (a[1].integer() != 0 && a[1].integer() != 1))
      return make_error_response("value-list-document-chronology-invalid");
    by_date = a[1].integer() == 1;
  }
  std::lock_guard<std::recursive_mutex> lock(storage_->mutex);
  std::vector<ValueListItem>* list = find_list(request.owner);
  if (!list) return make_error_response(kListScopeMismatch);
  struct Entry {
    size_t index = 0;
    value::V7Value internal_value;
    bool has_date = false;
    value::V7Date date;
  };
  std::vector<Entry> entries(list->size());
  for (size_t i = 0; i < list->size(); ++i) {
    Entry& entry = entries[i];
    entry.index = i;
    const RuntimeValue& value = (*list)[i].value;
    std::string error;
    if (!value::restore_v7_value(value, &entry.internal_value, &error) ||
        !value::is_ordered_kind(entry.internal_value))
      return make_error_response(error.empty() ? "value-list-sort-value-unsupported" : error);
    const bool dated =
        by_date && entry.internal_value.kind == value::kind::document_reference &&
        !(entry.internal_value.has_reference && entry.internal_value.reference.empty);
    if (!dated) continue;
    if (!document_chronology_)
      return make_error_response("value-list-document-chronology-unavailable");
    const ValueListDocumentChronology chronology = document_chronology_(value);
    if (!chronology.is_document)
      return make_error_response("value-list-document-chronology-document-required");
    if (!chronology.ok)
      return make_error_response(chronology.error.empty()
                                     ? "value-list-document-chronology-unavailable"
                                     : chronology.error);
    if (!value::is_valid_date(chronology.date))
      return make_error_response("value-list-document-chronology-date-invalid");
    entry.has_date = true;
    entry.date = chronology.date;
  }
  std::stable_sort(entries.begin(), entries.end(), [descending](const Entry& x, const Entry& y) {
    int32_t c = 0;
    if (x.has_date && y.has_date) {
      c = value::compare_dates(x.date, y.date);
    } else if (!value::compare_v7_scalars(x.internal_value, y.internal_value, &c)) {
      c = 0;
    }
    return descending ? c > 0 : c < 0;
  });
  std::vector<ValueListItem> sorted;
  sorted.reserve(entries.size());
  for (const Entry& entry : entries) sorted.push_back(std::move((*list)[entry.index]));
  ++storage_->revision;
  *list = std::move(sorted);
  return list_nothing();
}

RuntimeResponse ValueListRuntime::to_separated_string(const RuntimeRequest& request) {
  if (!request.arguments.empty())
    return make_error_response("value-list-to-separated-arity-mismatch");
  std::lock_guard<std::recursive_mutex> lock(storage_->mutex);
  std::vector<ValueListItem>* list = find_list(request.owner);
  if (!list) return make_error_response(kListScopeMismatch);
  std::string text;
  for (size_t i = 0; i < list->size(); ++i) {
    if (i) text.push_back(',');
    const RuntimeValue& value = (*list)[i].value;
    const value::SharedV7Value& typed = value.typed();
    if (value.kind() == runtime_kind::integer) {
      text += std::to_string(value.integer());
    } else if (value.kind() == runtime_kind::boolean) {
      text += value.boolean() ? "1" : "0";
    } else if (typed && typed->kind == value::kind::number && !typed->number.empty()) {
      for (const char16_t unit : typed->number)
        text.push_back(unit > 127 ? '?' : static_cast<char>(unit));
    } else if (value.value_kind() == value::kind::number) {
      value::Decimal number;
      if (!parse_normal_decimal(value.text(), number))
        return make_error_response("value-list-separated-number-invalid");
      text += value::format_decimal(number);
    } else if (value.kind() == runtime_kind::text || value.kind() == runtime_kind::object) {
      text += quote_separated_text(value.text());
    } else {
      text += "\"\"";
    }
  }
  return make_value_response(RuntimeValue::from_text(text));
}

RuntimeResponse ValueListRuntime::from_separated_string(const RuntimeRequest& request) {
  const auto& a = request.arguments;
  if (a.size() != 1) return make_error_response("value-list-separated-string-required");
  std::string_view source;
  const RuntimeValue& argument = a[0];
  if (argument.kind() == runtime_kind::text) {
    source = argument.text();
  } else if (argument.kind() == runtime_kind::none) {
  } else if (argument.kind() == runtime_kind::object && argument.text().empty() &&
             (!argument.typed() ||
              (argument.typed()->has_reference && argument.typed()->reference.empty))) {
  } else {
    return make_error_response("value-list-separated-string-required");
  }
  std::vector<RuntimeValue> values = parse_separated_values(source);
  std::vector<ValueListItem> items;
  items.reserve(values.size());
  for (RuntimeValue& value : values) {
    std::string presentation = default_presentation(value);
    items.push_back({std::move(value), std::move(presentation), false});
  }
  std::lock_guard<std::recursive_mutex> lock(storage_->mutex);
  std::vector<ValueListItem>* list = find_list(request.owner);
  if (!list) return make_error_response(kListScopeMismatch);
  ++storage_->revision;
  *list = std::move(items);
  storage_->current_positions[request.owner] = 0;
  return list_nothing();
}

RuntimeResponse ValueListRuntime::size(const RuntimeRequest& request) {
  std::lock_guard<std::recursive_mutex> lock(storage_->mutex);
  std::vector<ValueListItem>* list = find_list(request.owner);
  if (!list) return make_error_response(kListScopeMismatch);
  return list_integer(static_cast<int64_t>(list->size()));
}

RuntimeResponse ValueListRuntime::value_at(const RuntimeRequest& request) {
  std::lock_guard<std::recursive_mutex> lock(storage_->mutex);
  std::vector<ValueListItem>* list = find_list(request.owner);
  if (!list) return make_error_response(kListScopeMismatch);
  const auto& a = request.arguments;
  if (a.empty() || a.size() > 2) return make_error_response("value-list-index-out-of-range");
  RuntimeValue value;
  std::string presentation;
  if (!(a[0].kind() == runtime_kind::integer && a[0].integer() == 0)) {
    size_t index = 0;
    if (!argument_to_row_index(a[0], list->size(), index))
      return make_error_response("value-list-index-out-of-range");
    value = (*list)[index].value;
    presentation = (*list)[index].presentation;
  }
  RuntimeResponse response = make_value_response(std::move(value));
  if (a.size() == 2) {
    response.out_arguments.resize(2);
    response.out_arguments[1] = RuntimeValue::from_text(presentation);
    response.optional_out_arguments = {false, a[1].kind() == runtime_kind::none};
    response.out_arguments_set = true;
  }
  return response;
}

RuntimeResponse ValueListRuntime::get_by_caption(const RuntimeRequest& request) {
  std::lock_guard<std::recursive_mutex> lock(storage_->mutex);
  std::vector<ValueListItem>* list = find_list(request.owner);
  if (!list) return make_error_response(kListScopeMismatch);
  const auto& a = request.arguments;
  if (a.size() != 1 || a[0].kind() != runtime_kind::text)
    return make_error_response("value-list-caption-required");
  for (const ValueListItem& item : *list) {
    if (item.presentation == a[0].text()) return make_value_response(item.value);
  }
  return list_nothing();
}

namespace {

// What the two choice members share: their codes and whether marks are edited.
struct ListChoiceForm {
  bool marks = false;
  size_t max_arguments = 5;
  const char* arity_code;
  const char* title_code;
  const char* timeout_code;
  const char* position_code;
};

}  // namespace

static RuntimeResponse run_list_choice(const ListChoiceForm& form, const RuntimeRequest& request,
                                       const std::shared_ptr<ValueListSessionStorage>& storage,
                                       const ValueListRuntime::SelectionDialog& dialog_service) {
  const auto& a = request.arguments;
  if (a.size() > form.max_arguments) return make_error_response(form.arity_code);
  if (!dialog_service) return make_error_response("selection-dialog-unavailable");
  SelectionDialogRequest dialog;
  if (!list_argument_absent(a, 1)) {
    if (a[1].kind() != runtime_kind::text) return make_error_response(form.title_code);
    dialog.title = std::string(a[1].text());
  }
  if (!list_argument_absent(a, 3)) {
    if (a[3].kind() != runtime_kind::integer || a[3].integer() < 0 || a[3].integer() > 4294967)
      return make_error_response(form.timeout_code);
    dialog.timeout_milliseconds = a[3].integer() * 1000;
    dialog.has_timeout = true;
  }
  if (!form.marks && !list_argument_absent(a, 4)) {
    if (a[4].kind() != runtime_kind::integer || a[4].integer() < 0 || a[4].integer() > 2)
      return make_error_response("value-list-choose-mode-invalid");
    dialog.mode = static_cast<int32_t>(a[4].integer());
  }
  std::vector<ValueListItem> snapshot;
  uint32_t position = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(storage->mutex);
    const auto found = storage->lists.find(request.owner);
    if (found == storage->lists.end()) return make_error_response(kListScopeMismatch);
    snapshot = found->second;
    const auto current = storage->current_positions.find(request.owner);
    position = current == storage->current_positions.end() ? 0 : current->second;
  }
  if (!list_argument_absent(a, 0)) {
    for (size_t i = 0; i < snapshot.size(); ++i) {
      if (runtime_values_equal(snapshot[i].value, a[0], true)) {
        position = static_cast<uint32_t>(i + 1);
        break;
      }
    }
  }
  if (position > snapshot.size()) return make_error_response(form.position_code);
  dialog.headers.push_back({std::string(), 0});
  for (const ValueListItem& item : snapshot) {
    dialog.rows.push_back({item.value});
    dialog.captions.push_back(item.presentation);
    if (form.marks) dialog.marks.push_back(item.check_mark);
  }
  dialog.has_marks = form.marks;
  dialog.initial_position = position;
  const SelectionDialogResult result = dialog_service(dialog);
  if (!result.ok || result.status < -1 || result.status > 1)
    return make_error_response(result.text.empty() ? "selection-dialog-failed" : result.text);
  if (result.status != 1) return list_integer(result.status);
  if (result.position < 1 || result.position > snapshot.size() ||
      (form.marks && result.marks.size() != snapshot.size()))
    return make_error_response("selection-dialog-position-invalid");
  {
    std::lock_guard<std::recursive_mutex> lock(storage->mutex);
    const auto found = storage->lists.find(request.owner);
    if (found == storage->lists.end() || (form.marks && found->second.size() != snapshot.size()))
      return make_error_response(kListScopeMismatch);
    if (form.marks) {
      ++storage->revision;
      for (size_t i = 0; i < snapshot.size(); ++i) found->second[i].check_mark = result.marks[i];
    }
    storage->current_positions[request.owner] = result.position;
  }
  RuntimeResponse response = list_integer(1);
  if (!a.empty()) {
    response.out_arguments.resize(a.size());
    response.optional_out_arguments.assign(a.size(), true);
    response.out_arguments[0] = snapshot[result.position - 1].value;
    if (a.size() > 2) response.out_arguments[2] = RuntimeValue::from_integer(result.position);
    response.out_arguments_set = true;
  }
  return response;
}

RuntimeResponse ValueListRuntime::choose_value(const RuntimeRequest& request) {
  static const ListChoiceForm kChoose{false,
                                      5,
                                      "value-list-choose-arity-mismatch",
                                      "value-list-choose-title-invalid",
                                      "value-list-choose-timeout-invalid",
                                      "value-list-choose-position-invalid"};
  return run_list_choice(kChoose, request, storage_, selection_dialog_);
}

RuntimeResponse ValueListRuntime::check_values(const RuntimeRequest& request) {
  static const ListChoiceForm kCheck{true,
                                     4,
                                     "value-list-check-values-arity-mismatch",
                                     "value-list-check-values-title-invalid",
                                     "value-list-check-values-timeout-invalid",
                                     "value-list-check-values-position-invalid"};
  return run_list_choice(kCheck, request, storage_, selection_dialog_);
}

}  // namespace pelmora77::module

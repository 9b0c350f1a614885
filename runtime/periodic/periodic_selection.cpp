// The periodic object's history: the source it reads through, the selection of settings and
// the walk through them, the search by date in either direction and the value on a date.
#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "core/value/applied/value_reference.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/runtime/runtime_responses.h"
#include "runtime/module/constant_members.h"
#include "runtime/module/type_descriptors.h"
#include "runtime/periodic/periodic_internal.h"

namespace pelmora77::periodic {

constant::HistoryReadResult invoke_history_source(module::PeriodicConstantContextState* constants,
                                                  const metadata::MetadataUniverse* universe,
                                                  const constant::HistoryRequest& request) {
  constant::HistoryReadResult failure;
  failure.code = "periodic-history-source-failure";
  try {
    if (!constants || !constants->source || !universe) return failure;
    return constants->source->read_history(*universe, request);
  } catch (...) {
    return failure;
  }
}

constant::HistoryReadResult ConstantHistorySource::read_history(
    const constant::HistoryRequest& request) {
  return invoke_history_source(constants_, universe_, request);
}

namespace detail {

namespace {

using module::make_error_response;
using module::make_value_response;
using module::RuntimeRequest;
using module::RuntimeResponse;
using module::RuntimeValue;

struct Selection {
  constant::HistoryRequest request;
  std::optional<value::V7Date> from;
  std::optional<value::V7Date> to;
};

bool record_is_valid(const constant::HistoryRecord& record) {
  if (record.name.empty() || record.line < 0 || !value::is_valid_date(record.date)) return false;
  if (record.owner && !is_complete_catalog_reference(*record.owner)) return false;
  if (record.document &&
      (record.document_missing || !is_complete_document_reference(*record.document)))
    return false;
  return true;
}

// The name, owner and document tests of a selection.
bool record_matches(const constant::HistoryRecord& record,
                    const constant::HistoryRequest& request) {
  if (request.name && record.name != *request.name) return false;
  if (request.owner && (!record.owner || !value::references_equal(*record.owner, *request.owner)))
    return false;
  if (request.document &&
      (!record.document || !value::references_equal(*record.document, *request.document)))
    return false;
  return true;
}

// Runs a selection into the object; "ok" or the failure, the object then without a selection.
std::string run_selection(ContextState& state, ObjectState& object, const Selection& selection) {
  clear_selection(object);
  try {
    constant::HistoryReadResult read = state.history.read_history(selection.request);
    if (!read.ok) return read.code.empty() ? "periodic-source-failure" : read.code;
    for (const constant::HistoryRecord& record : read.records) {
      if (!record_is_valid(record)) return "periodic-source-record-invalid";
    }
    std::vector<constant::HistoryRecord> kept;
    for (constant::HistoryRecord& record : read.records) {
      if (!record_matches(record, selection.request)) continue;
      if (selection.from && value::compare_dates(record.date, *selection.from) < 0) continue;
      if (selection.to && value::compare_dates(record.date, *selection.to) > 0) continue;
      kept.push_back(std::move(record));
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const constant::HistoryRecord& a, const constant::HistoryRecord& b) {
                       return value::compare_dates(a.date, b.date) < 0;
                     });
    if (object.backward) std::reverse(kept.begin(), kept.end());
    object.selected = std::move(kept);
    object.selection_active = true;
    return "ok";
  } catch (...) {
    clear_selection(object);
    return "periodic-source-failure";
  }
}

// The history request of the bound target, paged from the start and in stored order.
constant::HistoryRequest target_request(const ObjectState& object) {
  constant::HistoryRequest request;
  request.name = object.target_name;
  request.owner = object.owner;
  return request;
}

}  // namespace

RuntimeResponse backward_order(ContextState& state, const RuntimeRequest& request) {
  ObjectState* object = find_object(state, request);
  if (!object) return module::make_scope_mismatch_response();
  int64_t flag = 1;
  if (request.arguments.size() > 1) return make_error_response("periodic-order-argument-invalid");
  if (request.arguments.size() == 1) {
    const std::optional<int64_t> given = module::integer_argument(request.arguments[0]);
    if (!given) return make_error_response("periodic-order-argument-invalid");
    flag = *given;
  }
  if (object->selection_active) return make_error_response("periodic-order-after-selection");
  object->backward = flag != 0;
  return integer_response(1);
}

RuntimeResponse select_values(ContextState& state, const RuntimeRequest& request) {
  ObjectState* object = find_object(state, request);
  if (!object) return module::make_scope_mismatch_response();
  if (request.arguments.size() > 2) return make_error_response("periodic-select-arity-mismatch");
  Selection selection;
  for (size_t index = 0; index < request.arguments.size(); ++index) {
    Argument<value::V7Date> bound = date_argument(request.arguments[index]);
    if (!bound.accepted) return make_error_response("periodic-select-date-invalid");
    (index == 0 ? selection.from : selection.to) = bound.value;
  }
  for (const std::optional<value::V7Date>* bound : {&selection.from, &selection.to}) {
    if (*bound && !value::is_valid_date(**bound))
      return make_error_response("periodic-range-invalid");
  }
  if (selection.from && selection.to && value::compare_dates(*selection.from, *selection.to) > 0)
    return make_error_response("periodic-range-invalid");
  selection.request = target_request(*object);
  const std::string outcome = run_selection(state, *object, selection);
  if (outcome != "ok") return make_error_response(outcome);
  return integer_response(1);
}

RuntimeResponse select_by_document(ContextState& state, const RuntimeRequest& request) {
  ObjectState* object = find_object(state, request);
  if (!object) return module::make_scope_mismatch_response();
  value::V7Value document;
  if (request.arguments.size() != 1 || !value::restore_v7_value(request.arguments[0], &document) ||
      !document.has_reference || document.kind != value::kind::document_reference ||
      document.reference.empty)
    return make_error_response("periodic-document-argument-invalid");
  if (!is_complete_document_reference(document.reference))
    return make_error_response("periodic-document-invalid");
  Selection selection;
  selection.request.document = document.reference;
  const std::string outcome = run_selection(state, *object, selection);
  if (outcome != "ok") return make_error_response(outcome);
  return integer_response(1);
}

RuntimeResponse get_value(ContextState& state, const RuntimeRequest& request) {
  ObjectState* object = find_object(state, request);
  if (!object) return module::make_scope_mismatch_response();
  if (!object->selection_active) return make_error_response("periodic-selection-required");
  if (object->next_index < object->selected.size()) {
    object->current_index = object->next_index++;
    object->has_current = true;
    return integer_response(1);
  }
  object->has_current = false;
  return integer_response(0);
}

RuntimeResponse find_value(ContextState& state, const RuntimeRequest& request) {
  ObjectState* object = find_object(state, request);
  if (!object) return module::make_scope_mismatch_response();
  if (request.arguments.empty() || request.arguments.size() > 2)
    return make_error_response("periodic-find-arity-mismatch");
  const Argument<value::V7Date> date = date_argument(request.arguments[0]);
  if (!date.accepted || !date.value) return make_error_response("periodic-find-date-invalid");
  int64_t direction = 0;
  if (request.arguments.size() == 2) {
    const std::optional<int64_t> given = module::integer_argument(request.arguments[1]);
    if (!given) return make_error_response("periodic-find-direction-invalid");
    direction = *given;
  }
  if (!value::is_valid_date(*date.value) || direction < -1 || direction > 1)
    return make_error_response("periodic-find-argument-invalid");
  Selection selection;
  selection.request = target_request(*object);
  const std::string outcome = run_selection(state, *object, selection);
  if (outcome != "ok") return make_error_response(outcome);
  std::optional<uint32_t> found;
  for (uint32_t index = 0; index < object->selected.size(); ++index) {
    const int order = value::compare_dates(object->selected[index].date, *date.value);
    if (direction == 0) {
      if (order == 0) {
        found = index;
        break;
      }
      continue;
    }
    if ((direction < 0 && order > 0) || (direction > 0 && order < 0)) continue;
    if (!found) {
      found = index;
      continue;
    }
    const int against =
        value::compare_dates(object->selected[index].date, object->selected[*found].date);
    if ((direction < 0 && against > 0) || (direction > 0 && against < 0)) found = index;
  }
  if (!found) {
    object->has_current = false;
    object->next_index = 0;
    return integer_response(0);
  }
  object->current_index = *found;
  object->has_current = true;
  object->next_index = *found + 1;
  return integer_response(1);
}

RuntimeResponse value_on_date(ContextState& state, const RuntimeRequest& request) {
  ObjectState* object = find_object(state, request);
  if (!object) return module::make_scope_mismatch_response();
  if (request.arguments.size() != 1)
    return make_error_response("periodic-value-on-date-arity-mismatch");
  const Argument<value::V7Date> date = date_argument(request.arguments[0]);
  if (!date.accepted || !date.value) return make_error_response("periodic-date-invalid");
  if (!object->target_name) return make_error_response("periodic-target-required");
  if (!value::is_valid_date(*date.value)) return make_error_response("periodic-date-invalid");
  constant::HistoryRequest history = target_request(*object);
  history.on_date = *date.value;
  history.limit = 1;
  history.backward = true;
  const constant::HistoryReadResult read = state.history.read_history(history);
  if (!read.ok)
    return make_error_response(read.code.empty() ? "periodic-source-failure" : read.code);
  const constant::HistoryRecord* best = nullptr;
  for (const constant::HistoryRecord& record : read.records) {
    if (!record_matches(record, history) || record.owner.has_value() != object->owner.has_value())
      continue;
    if (value::compare_dates(record.date, *date.value) > 0) continue;
    if (!best || value::compare_dates(record.date, best->date) > 0) best = &record;
  }
  value::V7Value found = value::make_undefined_v7_value();
  if (best) {
    if (best->value_unresolved) return make_error_response("periodic-current-value-unresolved");
    found = best->value;
  }
  RuntimeValue out;
  if (!value::retain_v7_value(found, &out))
    return make_error_response("periodic-value-on-date-invalid");
  return make_value_response(std::move(out));
}

}  // namespace detail

}  // namespace pelmora77::periodic

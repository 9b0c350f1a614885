// Loading and writing the system parameters and reading the saved accounting period. Decoding,
// validation and the period computations run on copies outside the session's mutex; only the
// final copy into the session state takes it.
#include "runtime/functions/system_parameters_store.h"

#include <mutex>

#include "core/text/text.h"
#include "core/value/applied/value_date_number.h"
#include "runtime/functions/function_values.h"
#include "runtime/system/runtime_session_state.h"

namespace pelmora77::module {
namespace {

void set_detail(std::string* detail, std::string text) {
  if (detail != nullptr) *detail = std::move(text);
}

value::V7Date stored_day_of(uint16_t year, uint8_t month, uint8_t day) {
  value::V7Date date;
  date.year = year;
  date.month = month;
  date.day = day;
  return date;
}

bool date_before(const value::V7Date& a, const value::V7Date& b) {
  if (a.year != b.year) return a.year < b.year;
  if (a.month != b.month) return a.month < b.month;
  return a.day < b.day;
}

// Steps 2-5 of reading the saved accounting period, without a session state: the two dates and
// where they came from.
bool read_saved_accounting_period(value::SavedValueStore& store, const value::V7Date& current_date,
                                  value::V7Date* begin, value::V7Date* end, std::string* label,
                                  std::string* detail) {
  std::string code;
  const std::optional<SavedValue> saved = store.find(kAccountingPeriodSettingsIdentifier, &code);
  value::V7Date from;
  value::V7Date to;
  if (saved.has_value()) {
    const SavedValue& s = *saved;
    const bool shaped =
        (s.value.kind == value::kind::scalar || s.value.kind == value::kind::string ||
         s.value.kind == value::kind::text) &&
        s.value.text == utf8_to_utf16(kAccountingPeriodSettingsValue) && s.items.size() == 2 &&
        s.items[0].caption == "begin" && s.items[1].caption == "end";
    if (!shaped) {
      set_detail(detail, "accounting-period-settings-shape-invalid");
      return false;
    }
    if (!value::read_date_value(s.items[0].value, from) ||
        !value::read_date_value(s.items[1].value, to)) {
      set_detail(detail, "accounting-period-settings-value-invalid");
      return false;
    }
    *label = "saved-system-period";
  } else if (code == "saved-value-not-found") {
    if (current_date.year == 0 || current_date.month < 1 || current_date.month > 12) {
      set_detail(detail, "accounting-period-current-date-invalid");
      return false;
    }
    from = stored_day_of(current_date.year, current_date.month, 1);
    to = stored_day_of(current_date.year, current_date.month,
                       value::days_in_month(current_date.year, current_date.month));
    *label = "own-default-month";
  } else {
    set_detail(detail, code.empty() ? "accounting-period-settings-read-failed" : code);
    return false;
  }
  if (from.year <= 1 || to.year <= 1 || date_before(to, from)) {
    set_detail(detail, "accounting-period-settings-value-invalid");
    return false;
  }
  *begin = from;
  *end = to;
  return true;
}

// Makes a validated record the session's current one.
void apply_system_parameters(RuntimeSessionState& state, const SystemParameters& parameters) {
  value::V7Date begin;
  value::V7Date end;
  const bool period =
      resolve_accounting_period(parameters.accounting, parameters, &begin, &end, nullptr);
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  FunctionSessionState& functions = state.functions;
  functions.parameters = parameters;
  functions.parameters_loaded = true;
  state.session_date = parameters.working_date;
  state.session_date_mode = static_cast<int64_t>(parameters.working_date_change_mode);
  functions.lower_bound = journal_bound_value(parameters.journal_begin);
  functions.upper_bound = journal_bound_value(parameters.journal_end);
  if (period) {
    functions.accounting_begin = make_date_result(begin);
    functions.accounting_end = make_date_result(end);
  }
}

}  // namespace

RuntimeValue journal_bound_value(const JournalIntervalBound& bound) {
  const char* text = "Месяц";
  switch (bound.kind) {
    case 7:
      return make_date_result(bound.date);
    case 2:
      text = "Год";
      break;
    case 3:
      text = "Квартал";
      break;
    case 6:
      text = "День";
      break;
    default:
      break;
  }
  return make_runtime_value_from_text(value::kind::scalar, text);
}

bool read_system_parameters(value::SavedValueStore& store, const value::V7Date& current_date,
                            SystemParameters* out, std::string* detail) {
  std::string code;
  const std::optional<SavedValue> saved = store.find(kSystemParametersValue, &code);
  SystemParameters parameters;
  std::string label;
  if (saved.has_value()) {
    std::string failure;
    if (!decode_system_parameters(*saved, parameters) ||
        !validate_system_parameters(parameters, &failure)) {
      set_detail(detail, failure.empty() ? "system-parameters-shape-invalid" : failure);
      return false;
    }
    label = "saved-system-parameters";
  } else if (code == "saved-value-not-found") {
    parameters = make_own_default_system_parameters(current_date);
    value::V7Date begin;
    value::V7Date end;
    std::string source;
    std::string failure;
    if (!read_saved_accounting_period(store, current_date, &begin, &end, &source, &failure)) {
      set_detail(detail, failure.empty() ? "accounting-period-settings-read-failed" : failure);
      return false;
    }
    if (source != "own-default-month") {
      parameters.accounting.mode = 4;
      parameters.accounting.interval_begin = begin;
      parameters.accounting.interval_end = end;
    }
    label = "own-default-system-parameters";
  } else {
    set_detail(detail, code.empty() ? "system-parameters-read-failed" : code);
    return false;
  }
  std::string failure;
  if (!validate_system_parameters(parameters, &failure)) {
    set_detail(detail, failure);
    return false;
  }
  *out = parameters;
  set_detail(detail, label);
  return true;
}

bool load_system_parameters(value::SavedValueStore& store, RuntimeSessionState& state,
                            const value::V7Date& current_date, std::string* detail) {
  SystemParameters parameters;
  std::string label;
  if (!read_system_parameters(store, current_date, &parameters, &label)) {
    set_detail(detail, label);
    return false;
  }
  apply_system_parameters(state, parameters);
  set_detail(detail, label);
  return true;
}

bool write_system_parameters(value::SavedValueStore& store, RuntimeSessionState& state,
                             const SystemParameters& parameters, std::string* detail) {
  std::string failure;
  if (!validate_system_parameters(parameters, &failure)) {
    set_detail(detail, failure);
    return false;
  }
  SavedValue stored;
  encode_system_parameters(parameters, &stored);
  std::string code;
  if (!store.update(kSystemParametersValue, std::move(stored), &code)) {
    set_detail(detail, code.empty() ? "system-parameters-write-failed" : code);
    return false;
  }
  apply_system_parameters(state, parameters);
  set_detail(detail, "saved-system-parameters");
  return true;
}

bool read_accounting_period_settings(value::SavedValueStore& store, RuntimeSessionState& state,
                                     const value::V7Date& current_date, std::string* detail) {
  {
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    if (state.functions.parameters_loaded) {
      set_detail(detail, "session-system-period");
      return true;
    }
  }
  value::V7Date begin;
  value::V7Date end;
  std::string label;
  if (!read_saved_accounting_period(store, current_date, &begin, &end, &label, detail))
    return false;
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  state.functions.accounting_begin = make_date_result(begin);
  state.functions.accounting_end = make_date_result(end);
  set_detail(detail, label);
  return true;
}

}  // namespace pelmora77::module

// What the built-in functions keep for one session beside the session's working date: the
// spelling tables, the system parameters with their loaded flag, the two standard-interval bound
// values and the accounting period bounds. It lives inside the session state and is guarded by
// the session state's mutex.
#pragma once

#include "core/value/runtime/runtime_value.h"
#include "runtime/functions/spelling.h"
#include "runtime/functions/system_parameters.h"

namespace pelmora77::module {

struct FunctionSessionState {
  SpellingTables spelling = SpellingTables::built_in();
  SystemParameters parameters;
  bool parameters_loaded = false;
  // Journal interval bounds: a date value or one of the texts "Год", "Квартал", "Месяц", "День".
  RuntimeValue lower_bound = month_text();
  RuntimeValue upper_bound = month_text();
  // The accounting period; the empty date until it is known.
  RuntimeValue accounting_begin = empty_date();
  RuntimeValue accounting_end = empty_date();

  static RuntimeValue month_text();
  static RuntimeValue empty_date();
};

}  // namespace pelmora77::module

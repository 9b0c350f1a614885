// The built-in functions' share of the session state: its starting values.
#include "runtime/functions/function_session_state.h"

#include "runtime/functions/function_values.h"

namespace pelmora77::module {

RuntimeValue FunctionSessionState::month_text() {
  return make_runtime_value_from_text(value::kind::scalar, "Месяц");
}

RuntimeValue FunctionSessionState::empty_date() { return make_date_result(value::V7Date()); }

}  // namespace pelmora77::module

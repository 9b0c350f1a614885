// Unary minus on run-time values.
#include "core/value/runtime/runtime_value_negate.h"

#include <limits>

#include "core/value/applied/value_date_number.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/numbers/decimal.h"

namespace pelmora77::value {

namespace {

bool fail(std::string* error, const char* code) {
  if (error) *error = code;
  return false;
}

bool succeed(module::RuntimeValue&& result, module::RuntimeValue* out, std::string* error) {
  *out = std::move(result);
  if (error) error->clear();
  return true;
}

bool negate_integer(const module::RuntimeValue& x, module::RuntimeValue* out, std::string* error) {
  V7Value scratch;
  if (x.value_kind() != kind::number || (x.typed() && !restore_typed_v7_value(x, scratch))) {
    return fail(error, "type-error");
  }
  if (x.integer() == std::numeric_limits<int64_t>::min()) return fail(error, "integer-overflow");
  return succeed(module::RuntimeValue::from_integer(-x.integer()), out, error);
}

}  // namespace

bool negate_runtime_value(const module::RuntimeValue& operand, module::RuntimeValue* out,
                          std::string* error) {
  if (out == nullptr) return fail(error, "runtime-value-target-null");
  if (operand.kind() == module::runtime_kind::integer) return negate_integer(operand, out, error);
  V7Value restored;
  if (!restore_v7_value(operand, &restored)) return fail(error, "type-error");
  Decimal number;  // zero for undefined and empty
  if (restored.kind != kind::undefined && restored.kind != kind::empty &&
      !read_number_value(restored, number)) {
    return fail(error, "type-error");
  }
  Decimal negated;
  module::RuntimeValue result;
  if (!decimal_subtract(Decimal(), number, negated) ||
      !retain_v7_value(make_number_value(negated), &result)) {
    return fail(error, "decimal-arithmetic-overflow");
  }
  return succeed(std::move(result), out, error);
}

}  // namespace pelmora77::value

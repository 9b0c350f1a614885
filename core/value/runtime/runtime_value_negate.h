// Unary minus of the language on run-time values: integers stay integers (the smallest 64-bit
// value is refused), any other number is negated exactly as a decimal, undefined and empty
// count as 0, every other value is a type error.
#pragma once

#include <string>

#include "core/value/runtime/runtime_value.h"

namespace pelmora77::value {

// Codes: "runtime-value-target-null", "type-error", "integer-overflow",
// "decimal-arithmetic-overflow". `out` is untouched on failure.
bool negate_runtime_value(const module::RuntimeValue& operand, module::RuntimeValue* out,
                          std::string* error = nullptr);

}  // namespace pelmora77::value

// The bridge between applied values and the language's run-time values.
//
// Retaining turns a V7Value into a run-time value: its scalar form is the projection, and an
// immutable shared copy of the V7Value travels along as the payload so that nothing is lost.
// Restoring turns a run-time value back into a V7Value (the payload when there is one, else one
// built from the scalar fields) and accepts it only when it projects back onto exactly the
// run-time value's scalar fields, which keeps the two forms consistent.
//
// Failures are reported by the result and a code in the optional error text (emptied on
// success); outputs are untouched on failure; nothing throws for bad input.
#pragma once

#include <string>

#include "core/value/applied/v7_value.h"
#include "core/value/runtime/runtime_value.h"

namespace pelmora77::value {

bool retain_v7_value(const V7Value& value, module::RuntimeValue* out, std::string* error = nullptr);

bool restore_v7_value(const module::RuntimeValue& value, V7Value* out,
                      std::string* error = nullptr);

// The payload itself when it is consistent with `value` (no copy), else `scratch` filled by
// restore_v7_value; null on failure.
const V7Value* restore_typed_v7_value(const module::RuntimeValue& value, V7Value& scratch,
                                      std::string* error = nullptr);

}  // namespace pelmora77::value

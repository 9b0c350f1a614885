// Equality and ordering of run-time values. Ordering works on the restored applied values and,
// for object handles that do not order otherwise, asks the runtime context for their
// presentation ("Строка"); equality compares references semantically.
#pragma once

#include <cstdint>

#include "core/value/runtime/runtime_call.h"
#include "core/value/runtime/runtime_value.h"

namespace pelmora77::value {

// False when the values are not comparable; `order` is -1, 0 or 1. `context` may be null, in
// which case object handles that need their presentation do not compare.
bool compare_runtime_values(const module::RuntimeValue& a, const module::RuntimeValue& b,
                            module::IRuntimeContext* context, int32_t& order);

}  // namespace pelmora77::value

namespace pelmora77::module {

// With `compare_object_text`, two handles with equal text and context are equal at once.
// Values carrying well-formed references are equal when their references are semantically
// equal; others when their run-time kinds and scalar fields are equal.
bool runtime_values_equal(const RuntimeValue& a, const RuntimeValue& b, bool compare_object_text);

}  // namespace pelmora77::module

// The projection of an applied value onto its run-time scalar form (run-time kind, integer,
// boolean, text, context). It runs in two modes over one procedure: write mode fills a run-time
// value; check mode only tells whether a given run-time value is exactly that projection, so
// that restoring can verify a value without building a second one.
//
// Failure codes begin with "runtime-value-"; nothing throws for bad input.
#pragma once

#include <cstdint>
#include <string>

#include "core/value/applied/v7_value.h"
#include "core/value/runtime/runtime_value.h"

namespace pelmora77::value {

// Write mode: on success `target` becomes a fresh run-time value holding the projection of
// `source`, with `value_kind` = source's kind and no payload.
struct ProjectionTarget {
  const V7Value& source;
  module::RuntimeValue& target;
};

// Check mode: on success `matched` tells whether `checked` equals the projection (a handle of a
// process-object kind may carry any context word).
struct ProjectionCheck {
  bool& matched;
  const module::RuntimeValue& checked;
  int32_t source_kind;
};

// Both return false with the failure code in `error` (when given) when the value has no
// consistent projection; `error` is emptied on success.
bool project_v7_value(const V7Value& value, ProjectionTarget sink, std::string* error = nullptr);
bool verify_v7_projection(const V7Value& value, ProjectionCheck sink, std::string* error = nullptr);

}  // namespace pelmora77::value

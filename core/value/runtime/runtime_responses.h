// The small builders every context and member handler uses to answer a runtime request, and the
// result record of reading an entry bound to a posting.
//
// Promises: each builder returns a fresh response whose untouched fields keep their defaults;
// success always carries the code "ok"; nothing here throws except on allocation failure.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/value/runtime/runtime_call.h"

namespace pelmora77::module {

// Handled and ok, code "ok", the value moved in.
RuntimeResponse make_value_response(RuntimeValue value);
// Handled, not ok, the code moved in.
RuntimeResponse make_error_response(std::string code);
RuntimeResponse make_error_response_cstr(const char* code);
// The default response: not handled, "runtime-context-unhandled". Whatever a slot received is
// ignored, so a slot with nothing to do answers `return make_unhandled_response();`.
template <class... Ignored>
RuntimeResponse make_unhandled_response(const Ignored&...) {
  return RuntimeResponse();
}
// Handled, not ok, "runtime-object-scope-mismatch": the handle names no object the answering
// context or storage holds.
RuntimeResponse make_scope_mismatch_response();

// The part of a code before its detail tail (the first ";").
std::string_view bare_code(std::string_view code);

// The stamp of a posting-bound read: its layout belongs to the readers that make it.
using PostingBoundStamp = std::array<uint8_t, 32>;

struct PostingBoundEntryResult {
  uint8_t unavailable = 1;
  RuntimeValue value;
  std::optional<PostingBoundStamp> stamp;
  std::string code{"posting-bound-entry-unavailable"};
};

PostingBoundEntryResult make_posting_bound_entry_error(std::string code);
PostingBoundEntryResult make_posting_bound_entry_value(
    RuntimeValue value, const std::optional<PostingBoundStamp>& stamp);

}  // namespace pelmora77::module

// Response builders and posting-bound entry results.
#include "core/value/runtime/runtime_responses.h"

#include <utility>

namespace pelmora77::module {

RuntimeResponse make_value_response(RuntimeValue value) {
  RuntimeResponse response;
  response.handled = true;
  response.ok = true;
  response.code = "ok";
  response.value = std::move(value);
  return response;
}

RuntimeResponse make_error_response(std::string code) {
  RuntimeResponse response;
  response.handled = true;
  response.ok = false;
  response.code = std::move(code);
  return response;
}

RuntimeResponse make_error_response_cstr(const char* code) {
  return make_error_response(code ? std::string(code) : std::string());
}

RuntimeResponse make_scope_mismatch_response() {
  return make_error_response("runtime-object-scope-mismatch");
}

std::string_view bare_code(std::string_view code) {
  const size_t tail = code.find(';');
  return tail == std::string_view::npos ? code : code.substr(0, tail);
}

PostingBoundEntryResult make_posting_bound_entry_error(std::string code) {
  PostingBoundEntryResult result;
  result.code = std::move(code);
  return result;
}

PostingBoundEntryResult make_posting_bound_entry_value(
    RuntimeValue value, const std::optional<PostingBoundStamp>& stamp) {
  PostingBoundEntryResult result;
  result.unavailable = 0;
  result.value = std::move(value);
  result.stamp = stamp;
  result.code.clear();
  return result;
}

}  // namespace pelmora77::module

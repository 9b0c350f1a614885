// The failure record: what() is fixed when the record is made, so a copy carried across threads
// or rethrown later reads exactly as the original.
#include "core/failure.h"

#include <utility>

namespace pelmora77 {
namespace {

const std::string& message_text(const std::string& code, const std::string& detail) {
  return detail.empty() ? code : detail;
}

}  // namespace

Failure::Failure(std::string code, std::string detail)
    : std::runtime_error(message_text(code, detail)),
      code_(std::move(code)),
      detail_(std::move(detail)) {}

Failure::Failure(std::string code, std::string detail, uint32_t system_error)
    : std::runtime_error(message_text(code, detail)),
      code_(std::move(code)),
      detail_(std::move(detail)),
      system_error_(system_error) {}

Failure::Failure(FixedWhat what_text, std::string code, std::string detail)
    : std::runtime_error(what_text.text), code_(std::move(code)), detail_(std::move(detail)) {}

Failure system_call_failure(std::string detail, uint32_t system_error) {
  return Failure(kSystemCallFailed, std::move(detail), system_error);
}

}  // namespace pelmora77

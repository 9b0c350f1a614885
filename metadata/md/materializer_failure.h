// The one failure record of configuration decoding and Src writing: every decoder of the
// configuration file throws it, the projection opener turns it into a status, and parallel
// workers carry it across threads unchanged. what() is always the same fixed text; callers
// branch on code (ASCII snake_case) and show message.
#pragma once

#include <stdexcept>
#include <string>

namespace pelmora77::configuration_materializer {

class Failure : public std::runtime_error {
 public:
  Failure(std::u16string code, std::u16string message)
      : std::runtime_error("configuration materialization failed"),
        code(std::move(code)),
        message(std::move(message)) {}

  std::u16string code;
  std::u16string message;
};

[[noreturn]] void throw_failure(const char16_t* code, std::u16string message);

}  // namespace pelmora77::configuration_materializer

// The one failure record of configuration decoding and Src writing: every decoder of the
// configuration file throws it, the projection opener turns it into a status, and parallel
// workers carry it across threads unchanged. what() is always the same fixed text; callers
// branch on code (ASCII snake_case) and show message.
//
// It is the program's failure record (core/failure.h) with the wide code and message that this
// family's callers read: code() gives the same snake_case code in narrow text and detail() the
// message in UTF-8, so a caller that knows only the core record branches on it too.
#pragma once

#include <string>

#include "core/failure.h"

namespace pelmora77::configuration_materializer {

class Failure : public pelmora77::Failure {
 public:
  Failure(std::u16string code, std::u16string message);

  // These fields hide the base's code() and detail(); reach those through a
  // pelmora77::Failure reference.
  std::u16string code;
  std::u16string message;
};

[[noreturn]] void throw_failure(const char16_t* code, std::u16string message);

}  // namespace pelmora77::configuration_materializer

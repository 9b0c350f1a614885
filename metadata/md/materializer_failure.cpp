// The materializer's failure record: the core record's code and detail are made once, from the
// wide code and message, so both views of a failure always agree.
#include "metadata/md/materializer_failure.h"

#include <utility>

#include "platform/text_conversion.h"

namespace pelmora77::configuration_materializer {
namespace {

// Codes are ASCII, so the narrow code is the same characters.
std::string narrow_code(const std::u16string& code) {
  std::string narrow;
  narrow.reserve(code.size());
  for (const char16_t unit : code) narrow.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  return narrow;
}

}  // namespace

Failure::Failure(std::u16string code, std::u16string message)
    : pelmora77::Failure(FixedWhat{"configuration materialization failed"}, narrow_code(code),
                         platform::utf16_to_utf8(message)),
      code(std::move(code)),
      message(std::move(message)) {}

void throw_failure(const char16_t* code, std::u16string message) {
  throw Failure(code, std::move(message));
}

}  // namespace pelmora77::configuration_materializer

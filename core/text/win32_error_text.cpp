// Error texts of failed system calls.
#include "core/text/win32_error_text.h"

#include "platform/system_error_text.h"

namespace pelmora77 {
namespace {

std::u16string decimal(uint32_t value) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value != 0);
  return digits;
}

}  // namespace

std::u16string format_win32_error(std::u16string_view operation, uint32_t code) {
  std::u16string text(operation);
  text += u" failed (";
  text += decimal(code);
  text += u")";
  std::u16string message = platform::system_error_message(code);
  while (!message.empty() && (message.back() == u'\r' || message.back() == u'\n')) {
    message.pop_back();
  }
  if (message.empty()) return text;
  text += u": ";
  text += message;
  return text;
}

}  // namespace pelmora77

// Command-line quoting of one argument.
#include "app/launcher/associations/command_line_quoting.h"

namespace pelmora77 {

std::u16string quote_command_line_argument(std::u16string_view text) {
  std::u16string quoted(1, u'"');
  size_t backslashes = 0;
  for (const char16_t unit : text) {
    if (unit == u'\\') {
      ++backslashes;
      continue;
    }
    if (unit == u'"') {
      quoted.append(backslashes * 2 + 1, u'\\');
    } else {
      quoted.append(backslashes, u'\\');
    }
    quoted.push_back(unit);
    backslashes = 0;
  }
  quoted.append(backslashes * 2, u'\\');
  quoted.push_back(u'"');
  return quoted;
}

}  // namespace pelmora77

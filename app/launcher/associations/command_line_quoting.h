// Quoting one argument for a Windows command line so that the system's parser (the rules of
// CommandLineToArgvW) gives it back unchanged; used for the command line of the legacy
// platform's executable and of registered file handlers.
#pragma once

#include <string>
#include <string_view>

namespace pelmora77 {

// Always quoted; backslashes are doubled only where they precede a quotation mark (inside the
// text or the closing one), and an inner quotation mark is escaped with a backslash.
std::u16string quote_command_line_argument(std::u16string_view text);

}  // namespace pelmora77

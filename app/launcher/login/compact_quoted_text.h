// Removes the layout from a text that holds quoted literals (the rights declarations and query
// texts that are compared or hashed regardless of how they were formatted). Pure function.
#pragma once

#include <string>
#include <string_view>

namespace pelmora77 {

// Outside quotes: space, tab, CR and LF are dropped and "//" drops the rest of its line with the
// line break. '"' is always copied and toggles the literal; inside a literal two quotes in a row
// stay inside it. Inside a literal every character is copied.
std::string compact_quoted_text(std::string_view text);

}  // namespace pelmora77

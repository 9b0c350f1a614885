// Escaping of UTF-8 text for JSON string literals. Control characters are escaped, the quotation
// mark and backslash are escaped, and every other byte (7F and all of UTF-8 included) passes
// through unchanged, so the output is exactly as valid UTF-8 as the input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pelmora77::json {

// The escaped bytes, without surrounding quotation marks.
std::string escape_utf8(const char* bytes, size_t length);
std::string escape_utf8_string(std::string_view text);

// A complete JSON string literal in UTF-8; invalid UTF-16 gives the literal of the empty text.
std::string quote_wide(std::u16string_view text);

}  // namespace pelmora77::json

// Strict conversion of UTF-16 text to Windows-1251 bytes for texts written into the Src tree.
// A character without an exact byte in the code page is an error, never a substitute, so a
// written file always decodes back to the text it was made from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelmora77::text {

// Throws std::runtime_error "invalid UTF-16 surrogate", "invalid UTF-16 surrogate pair" or
// "text contains a character unavailable in CP1251"; returns nothing partial.
std::string encode_cp1251(std::u16string_view text);

}  // namespace pelmora77::text

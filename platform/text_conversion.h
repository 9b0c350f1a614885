// Strict conversion between UTF-16 and UTF-8 at the operating-system edge. Both directions
// return an empty text for invalid input instead of inserting replacement characters, so a
// damaged name never silently turns into a different valid one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelmora77::platform {

// UTF-16 to UTF-8; empty for empty or invalid input (lone surrogates).
std::string utf16_to_utf8(std::u16string_view text);

// The same conversion written out without the operating system, identical in both builds; the
// native build's utf16_to_utf8 is this one.
std::string portable_utf16_to_utf8(std::u16string_view text);

// UTF-8 to UTF-16; empty for empty or invalid input (overlong forms, surrogates, truncation).
std::u16string utf8_to_utf16(std::string_view text);

// Bytes of a Windows code page (866, 1251, 1252, 20866, 28595, 65001, ...) to UTF-16. False,
// with the output untouched, for a code page the system does not know and for bytes the page
// does not define; empty bytes give an empty text.
bool code_page_to_utf16(std::string_view bytes, uint32_t code_page, std::u16string* out);

}  // namespace pelmora77::platform

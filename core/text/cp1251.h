// Decoding of Windows-1251 bytes, the encoding of the legacy platform's tables, module sources
// and streams. Each byte is one UTF-16 unit; the byte 0x98, which the code page leaves
// undefined, becomes U+FFFD here. (Readers that must keep 0x98 as U+0098 have their own decoder
// beside their format and use cp1251_unit for every other byte.) The strict pair below is the
// program's one exact conversion both ways: what one accepts the other gives back unchanged.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora77::text {

// The UTF-16 unit of one Windows-1251 byte (0x98 -> U+FFFD).
char16_t cp1251_unit(unsigned char byte);

// The bytes [begin, end) decoded, one unit per byte.
std::u16string decode_cp1251(const char* begin, const char* end);
inline std::u16string decode_cp1251(std::string_view bytes) {
  return decode_cp1251(bytes.data(), bytes.data() + bytes.size());
}

// The bytes decoded exactly; nothing when any byte is 0x98, which the code page leaves undefined.
std::optional<std::u16string> decode_cp1251_strict(std::string_view bytes);

// The byte of one UTF-16 unit; nothing for a unit the code page does not hold (surrogates
// included: a character above U+FFFF is never in it).
std::optional<char> cp1251_byte(char16_t unit);

// The text encoded exactly; nothing when any unit has no byte (nothing partial is returned).
std::optional<std::string> encode_cp1251_strict(std::u16string_view text);

}  // namespace pelmora77::text

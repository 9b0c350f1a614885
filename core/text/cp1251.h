// Decoding of Windows-1251 bytes, the encoding of the legacy platform's tables, module sources
// and streams. Each byte is one UTF-16 unit; the byte 0x98, which the code page leaves
// undefined, becomes U+FFFD here. (Readers that must keep 0x98 as U+0098 have their own decoder
// beside their format and use cp1251_unit for every other byte.)
#pragma once

#include <cstddef>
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

}  // namespace pelmora77::text

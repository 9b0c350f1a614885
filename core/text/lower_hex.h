// Bytes as lower-case hexadecimal digits, two per byte: the form in which content digests name
// module texts, compiler builds, cache keys and cache files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pelmora77::text {

std::string to_lower_hex(const uint8_t* bytes, size_t size);

// True when the text is exactly `digits` characters of "0".."9" and "a".."f" (upper case refused).
bool is_lower_hex(const std::string& text, size_t digits);

}  // namespace pelmora77::text

// Standard Base64 (RFC 4648: the alphabet A-Z a-z 0-9 + /, "=" padding, no line breaks), as the
// runtime API sends images and other bytes in its text frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pelmora77 {

// 4 × ceil(length / 3) characters.
std::string encode_base64(const uint8_t* bytes, size_t length);

}  // namespace pelmora77

// Test-only writer of the length-prefix framing of configuration-file streams: one length byte,
// or 0xFF and a 16-bit length, or 0xFF 0xFFFF and a 32-bit length, then the payload.
#pragma once

#include <cstdint>
#include <vector>

namespace pelmora77::test {

std::vector<uint8_t> frame_archive_payload(const std::vector<uint8_t>& payload);

}  // namespace pelmora77::test

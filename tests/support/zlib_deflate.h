// Raw DEFLATE made by zlib (native build only): an independent encoder for fixtures with real
// fixed and dynamic Huffman blocks, and zlib's own inflate as a baseline for benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelmora77::test {

// strategy is zlib's (0 default, 4 Z_FIXED: fixed Huffman blocks only).
std::vector<uint8_t> zlib_deflate_raw(const std::vector<uint8_t>& data, int level,
                                      int strategy = 0);
std::vector<uint8_t> zlib_inflate_raw(const std::vector<uint8_t>& data, size_t expected_size);

}  // namespace pelmora77::test

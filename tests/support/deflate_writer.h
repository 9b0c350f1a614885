// Test-only writers of raw DEFLATE data: stored blocks for fixtures of any content, and a bit
// writer with the fixed Huffman code for hand-made streams that show one decoder edge. Real
// compressed fixtures come from zlib (zlib_deflate.h, native build only).
#pragma once

#include <cstdint>
#include <vector>

namespace pelmora77::test {

// The bytes as stored blocks of at most 65,535 bytes, the last one final; an empty input gives
// one empty final block.
std::vector<uint8_t> deflate_stored(const std::vector<uint8_t>& data);

class DeflateBitWriter {
 public:
  // Low bits first, as DEFLATE packs header fields and extra bits.
  void bits(uint32_t value, int count);
  // A Huffman code of the given length, most significant bit first.
  void code(uint32_t code, int length);
  // Symbols of the fixed literal/length code (0-287) and the fixed distance code (0-31).
  void fixed_literal(int symbol);
  void fixed_distance(int symbol) { code(static_cast<uint32_t>(symbol), 5); }
  std::vector<uint8_t> finish();  // pads the last byte with zero bits

 private:
  std::vector<uint8_t> bytes_;
  uint32_t buffer_ = 0;
  int held_ = 0;
};

}  // namespace pelmora77::test

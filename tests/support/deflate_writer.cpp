#include "tests/support/deflate_writer.h"

#include <algorithm>

namespace pelmora77::test {

std::vector<uint8_t> deflate_stored(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  size_t position = 0;
  do {
    const size_t length = std::min<size_t>(65535, data.size() - position);
    const bool final_block = position + length == data.size();
    out.push_back(final_block ? 1 : 0);
    out.push_back(static_cast<uint8_t>(length));
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(~length));
    out.push_back(static_cast<uint8_t>(~length >> 8));
    out.insert(out.end(), data.begin() + position, data.begin() + position + length);
    position += length;
  } while (position < data.size());
  return out;
}

void DeflateBitWriter::bits(uint32_t value, int count) {
  for (int i = 0; i < count; ++i) {
    buffer_ |= ((value >> i) & 1u) << held_;
    if (++held_ == 8) {
      bytes_.push_back(static_cast<uint8_t>(buffer_));
      buffer_ = 0;
      held_ = 0;
    }
  }
}

void DeflateBitWriter::code(uint32_t code, int length) {
  for (int i = length - 1; i >= 0; --i) bits((code >> i) & 1u, 1);
}

void DeflateBitWriter::fixed_literal(int symbol) {
  if (symbol < 144) return code(0x30 + symbol, 8);
  if (symbol < 256) return code(0x190 + symbol - 144, 9);
  if (symbol < 280) return code(symbol - 256, 7);
  code(0xC0 + symbol - 280, 8);
}

std::vector<uint8_t> DeflateBitWriter::finish() {
  if (held_ > 0) bytes_.push_back(static_cast<uint8_t>(buffer_));
  buffer_ = 0;
  held_ = 0;
  return bytes_;
}

}  // namespace pelmora77::test

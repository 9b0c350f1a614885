// Test-only builders of the binary streams that the configuration file keeps for user
// interfaces and rights: little-endian integers and short Windows-1251 strings.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/text/cp1251.h"

namespace pelmora77::test {

class UserDefStream {
 public:
  UserDefStream& u8(uint8_t value) {
    bytes_.push_back(value);
    return *this;
  }
  UserDefStream& u16(uint16_t value) {
    bytes_.push_back(static_cast<uint8_t>(value));
    bytes_.push_back(static_cast<uint8_t>(value >> 8));
    return *this;
  }
  UserDefStream& u32(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
      bytes_.push_back(static_cast<uint8_t>(value >> shift));
    return *this;
  }
  UserDefStream& i32(int32_t value) { return u32(static_cast<uint32_t>(value)); }
  UserDefStream& text(const std::u16string& value) {
    const std::string encoded = *text::encode_cp1251_strict(value);
    bytes_.push_back(static_cast<uint8_t>(encoded.size()));
    bytes_.insert(bytes_.end(), encoded.begin(), encoded.end());
    return *this;
  }
  UserDefStream& raw(const std::vector<uint8_t>& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  operator std::vector<uint8_t>() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// A bottom-up 24-bit BMP file of the given size, pixels zero.
inline std::vector<uint8_t> small_bitmap_file(int32_t width, int32_t height) {
  const uint32_t row = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t pixels = row * static_cast<uint32_t>(height);
  UserDefStream file;
  file.u8('B').u8('M').u32(54 + pixels).u32(0).u32(54);
  file.u32(40).i32(width).i32(height).u16(1).u16(24).u32(0).u32(pixels).u32(0).u32(0).u32(0).u32(0);
  std::vector<uint8_t> bytes = file;
  bytes.resize(54 + pixels, 0);
  return bytes;
}

// The lines joined, each followed by CR LF.
inline std::u16string crlf_lines(const std::vector<std::u16string>& lines) {
  std::u16string text;
  for (const auto& line : lines) text += line + u"\r\n";
  return text;
}

}  // namespace pelmora77::test

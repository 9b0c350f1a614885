// Binary interface streams for tests, written field by field as the configuration file holds
// them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelmora77::interface_layout::stream_fixture {

// One stream under construction.
struct Bytes {
  std::vector<uint8_t> data;

  Bytes& u32(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
      data.push_back(static_cast<uint8_t>(value >> shift));
    return *this;
  }
  // ASCII and the Cyrillic letters А..я (and Ё, ё) in Windows-1251, after one length byte.
  Bytes& str(const std::u16string& text) {
    data.push_back(static_cast<uint8_t>(text.size()));
    for (char16_t c : text) {
      if (c >= u'А' && c <= u'я') {
        data.push_back(static_cast<uint8_t>(0xC0 + (c - u'А')));
      } else if (c == u'Ё' || c == u'ё') {
        data.push_back(c == u'Ё' ? 0xA8 : 0xB8);
      } else {
        data.push_back(static_cast<uint8_t>(c));
      }
    }
    return *this;
  }
  Bytes& raw(std::initializer_list<uint8_t> bytes) {
    data.insert(data.end(), bytes.begin(), bytes.end());
    return *this;
  }
  Bytes& append(const std::vector<uint8_t>& bytes) {
    data.insert(data.end(), bytes.begin(), bytes.end());
    return *this;
  }
};

// One command record of a main interface's Commands stream.
inline Bytes& command(Bytes& bytes, uint32_t id, const std::u16string& name,
                      const std::u16string& parameter = {}, const std::u16string& hint = {}) {
  return bytes.u32(id).str(u"п1").str(hint).raw({0, 0, 0}).str(name).str(parameter);
}

// The head of a Commands stream up to (not including) the command count or the reserved string.
inline Bytes commands_head(const std::u16string& parent = {}, uint32_t disable_operations = 0,
                           uint32_t use_without_authorization = 0) {
  Bytes bytes;
  bytes.u32(8).str(parent).u32(disable_operations).u32(use_without_authorization);
  return bytes;
}

// An uncompressed 24-bit BMP file with one 16 by 16 slot per icon.
inline std::vector<uint8_t> toolbar_bitmap(uint32_t slots) {
  const uint32_t width = 16 * slots;
  const uint32_t height = 16;
  const uint32_t row = (24 * width + 31) / 32 * 4;
  const uint32_t pixels = row * height;
  Bytes bytes;
  bytes.raw({'B', 'M'}).u32(14 + 40 + pixels).u32(0).u32(14 + 40);
  bytes.u32(40).u32(width).u32(height).raw({1, 0, 24, 0}).u32(0).u32(pixels).u32(2835).u32(2835);
  bytes.u32(0).u32(0);
  bytes.data.resize(bytes.data.size() + pixels, 0x7F);
  return bytes.data;
}

}  // namespace pelmora77::interface_layout::stream_fixture

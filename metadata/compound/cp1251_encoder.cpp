#include "metadata/compound/cp1251_encoder.h"

#include <array>
#include <stdexcept>
#include <utility>

#include "core/text/cp1251.h"

namespace pelmora77::text {
namespace {

// The characters of bytes 0x80-0xBF (0x98 has none), taken from the decoder's own table.
const std::array<std::pair<char16_t, uint8_t>, 63>& reverse_table() {
  static const auto table = [] {
    std::array<std::pair<char16_t, uint8_t>, 63> entries{};
    size_t n = 0;
    for (int byte = 0x80; byte < 0xC0; ++byte) {
      if (byte == 0x98) continue;
      entries[n++] = {cp1251_unit(static_cast<unsigned char>(byte)), static_cast<uint8_t>(byte)};
    }
    return entries;
  }();
  return table;
}

bool is_high(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

char encode_unit(char16_t unit) {
  if (unit < 0x80) return static_cast<char>(unit);
  if (unit >= 0x0410 && unit <= 0x044F) return static_cast<char>(unit - 0x350);
  for (const auto& [character, byte] : reverse_table()) {
    if (character == unit) return static_cast<char>(byte);
  }
  throw std::runtime_error("text contains a character unavailable in CP1251");
}

}  // namespace

std::string encode_cp1251(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (is_high(unit)) {
      if (i + 1 >= text.size()) throw std::runtime_error("invalid UTF-16 surrogate");
      if (!is_low(text[i + 1])) throw std::runtime_error("invalid UTF-16 surrogate pair");
      // A pair is a code point above U+FFFF, which the code page never holds.
      throw std::runtime_error("text contains a character unavailable in CP1251");
    }
    if (is_low(unit)) throw std::runtime_error("invalid UTF-16 surrogate");
    bytes.push_back(encode_unit(unit));
  }
  return bytes;
}

}  // namespace pelmora77::text

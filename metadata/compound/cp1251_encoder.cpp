#include "metadata/compound/cp1251_encoder.h"

#include <stdexcept>

#include "core/text/cp1251.h"

namespace pelmora77::text {
namespace {

bool is_high(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

char encode_unit(char16_t unit) {
  const auto byte = cp1251_byte(unit);
  if (!byte) throw std::runtime_error("text contains a character unavailable in CP1251");
  return *byte;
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

// The Windows-1251 table: 00..7F are ASCII, C0..FF are А..я in order, and the 64 bytes between
// come from the published code page.
#include "core/text/cp1251.h"

#include <array>

namespace pelmora77::text {
namespace {

constexpr char16_t kUndefined = 0xFFFD;

// Bytes 80..BF.
constexpr std::array<char16_t, 64> kMiddleRows{
    0x0402,     0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC,     0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452,     0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    kUndefined, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0,     0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401,     0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0,     0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451,     0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

}  // namespace

char16_t cp1251_unit(unsigned char byte) {
  if (byte < 0x80) return byte;
  if (byte >= 0xC0) return static_cast<char16_t>(byte + 0x350);
  return kMiddleRows[byte - 0x80];
}

std::u16string decode_cp1251(const char* begin, const char* end) {
  std::u16string result;
  if (begin == nullptr || end <= begin) return result;
  result.reserve(static_cast<size_t>(end - begin));
  for (const char* p = begin; p != end; ++p) {
    result.push_back(cp1251_unit(static_cast<unsigned char>(*p)));
  }
  return result;
}

std::optional<std::u16string> decode_cp1251_strict(std::string_view bytes) {
  std::u16string result;
  result.reserve(bytes.size());
  for (const char byte : bytes) {
    if (static_cast<unsigned char>(byte) == 0x98) return std::nullopt;
    result.push_back(cp1251_unit(static_cast<unsigned char>(byte)));
  }
  return result;
}

std::optional<char> cp1251_byte(char16_t unit) {
  if (unit < 0x80) return static_cast<char>(unit);
  if (unit >= 0x0410 && unit <= 0x044F) return static_cast<char>(unit - 0x350);
  if (unit == kUndefined) return std::nullopt;
  for (size_t i = 0; i < kMiddleRows.size(); ++i) {
    if (kMiddleRows[i] == unit) return static_cast<char>(0x80 + i);
  }
  return std::nullopt;
}

std::optional<std::string> encode_cp1251_strict(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (const char16_t unit : text) {
    const auto byte = cp1251_byte(unit);
    if (!byte) return std::nullopt;
    bytes.push_back(*byte);
  }
  return bytes;
}

}  // namespace pelmora77::text

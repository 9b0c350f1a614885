#include "storage/dbf_text.h"

#include <array>
#include <stdexcept>

namespace pelmora77::database {

namespace {

// Bytes 0x80-0xFF. 0x98 is unassigned in the code page and kept as U+0098 so that every byte
// of a stored field survives a round trip.
constexpr std::array<uint16_t, 128> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

bool is_ascii_space(unsigned char byte) { return byte == 0x20 || (byte >= 0x09 && byte <= 0x0D); }

void append_utf8(std::string& out, uint32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

}  // namespace

uint32_t dbf_code_point(uint8_t byte) { return byte < 0x80 ? byte : kHighHalf[byte - 0x80]; }

std::string trim_ascii_spaces(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && is_ascii_space(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && is_ascii_space(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

std::string decode_dbf_text(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) append_utf8(out, dbf_code_point(static_cast<uint8_t>(c)));
  return out;
}

std::vector<uint32_t> decode_utf8_code_points(const std::string& utf8) {
  std::vector<uint32_t> out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i++]);
    if (lead < 0x80) {
      out.push_back(lead);
      continue;
    }
    size_t follow = 0;
    uint32_t value = 0;
    if (lead >= 0xC0 && lead <= 0xDF) {
      follow = 1;
      value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      follow = 2;
      value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
      follow = 3;
      value = lead & 0x07;
    } else {
      throw std::runtime_error("invalid UTF-8 lead byte");
    }
    if (utf8.size() - i < follow) throw std::runtime_error("truncated UTF-8 value");
    for (size_t k = 0; k < follow; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i++]);
      if (next < 0x80 || next > 0xBF) throw std::runtime_error("invalid UTF-8 continuation byte");
      value = (value << 6) | (next & 0x3F);
    }
    out.push_back(value);
  }
  return out;
}

std::string encode_dbf_text(const std::string& utf8) {
  const std::vector<uint32_t> code_points = decode_utf8_code_points(utf8);
  std::string out;
  out.reserve(code_points.size());
  for (uint32_t code_point : code_points) {
    if (code_point < 0x80) {
      out.push_back(static_cast<char>(code_point));
      continue;
    }
    size_t index = 0;
    while (index < kHighHalf.size() && kHighHalf[index] != code_point) ++index;
    if (index == kHighHalf.size()) {
      throw std::runtime_error("value contains a character outside Windows-1251");
    }
    out.push_back(static_cast<char>(0x80 + index));
  }
  return out;
}

}  // namespace pelmora77::database

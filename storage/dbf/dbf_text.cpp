#include "storage/dbf/dbf_text.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "core/text/cp1251.h"

namespace pelmora77::database {

namespace {

// Bytes 0x80-0xFF as code points. 0x98 is unassigned in the code page and kept as U+0098 so
// that every byte of a stored field survives a round trip.
const std::array<uint16_t, 128>& high_half() {
  static const std::array<uint16_t, 128> table = [] {
    std::array<uint16_t, 128> entries{};
    for (unsigned i = 0; i < entries.size(); ++i) {
      const auto byte = static_cast<unsigned char>(0x80 + i);
      entries[i] = byte == 0x98 ? 0x0098 : static_cast<uint16_t>(text::cp1251_unit(byte));
    }
    return entries;
  }();
  return table;
}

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

uint32_t dbf_code_point(uint8_t byte) { return byte < 0x80 ? byte : high_half()[byte - 0x80]; }

std::string trim_ascii_spaces(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && is_ascii_space(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && is_ascii_space(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

std::string decode_dbf_text(const std::string& bytes) {
  return decode_dbf_text(bytes.data(), bytes.size());
}

std::string decode_dbf_text(const char* bytes, size_t size) {
  const auto* begin = reinterpret_cast<const uint8_t*>(bytes);
  const auto* end = begin + size;
  // Field text is mostly ASCII: copy it as it is, and size the result exactly otherwise.
  const auto* first_high = std::find_if(begin, end, [](uint8_t b) { return b >= 0x80; });
  if (first_high == end) return std::string(bytes, size);
  const auto& table = high_half();
  size_t length = 0;
  for (const auto* p = begin; p != end; ++p) {
    if (*p < 0x80) {
      length += 1;
    } else {
      length += table[*p - 0x80] < 0x800 ? 2 : 3;
    }
  }
  std::string out;
  out.reserve(length);
  out.append(bytes, static_cast<size_t>(first_high - begin));
  for (const auto* p = first_high; p != end; ++p) {
    append_utf8(out, *p < 0x80 ? *p : table[*p - 0x80]);
  }
  return out;
}

namespace {

// Calls sink(code_point, sequence_length) for each character; throws with the rules' texts.
template <class Sink>
void walk_utf8(const std::string& utf8, const Cp1251EncodeRules& rules, Sink sink) {
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i++]);
    if (lead < 0x80) {
      sink(lead, size_t{1});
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
    } else if (lead >= 0xF0 && lead <= 0xF7 && rules.four_byte_sequences) {
      follow = 3;
      value = lead & 0x07;
    } else {
      throw std::runtime_error(rules.invalid_lead);
    }
    if (utf8.size() - i < follow) throw std::runtime_error(rules.truncated);
    for (size_t k = 0; k < follow; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i++]);
      if (next < 0x80 || next > 0xBF) throw std::runtime_error(rules.invalid_continuation);
      value = (value << 6) | (next & 0x3F);
    }
    sink(value, follow + 1);
  }
}

}  // namespace

std::vector<uint32_t> decode_utf8_code_points(const std::string& utf8) {
  std::vector<uint32_t> out;
  out.reserve(utf8.size());
  walk_utf8(utf8, Cp1251EncodeRules{},
            [&](uint32_t code_point, size_t) { out.push_back(code_point); });
  return out;
}

std::string encode_dbf_text(const std::string& utf8) {
  return encode_dbf_text(utf8, Cp1251EncodeRules{});
}

std::string encode_dbf_text(const std::string& utf8, const Cp1251EncodeRules& rules) {
  const auto& table = high_half();
  std::string out;
  out.reserve(utf8.size());
  walk_utf8(utf8, rules, [&](uint32_t code_point, size_t length) {
    if (code_point < 0x80 && (length == 1 || rules.overlong_ascii)) {
      out.push_back(static_cast<char>(code_point));
      return;
    }
    size_t index = 0;
    while (index < table.size() && table[index] != code_point) ++index;
    if (index == table.size()) throw std::runtime_error(rules.outside);
    out.push_back(static_cast<char>(0x80 + index));
  });
  return out;
}

}  // namespace pelmora77::database

// UTF-16 <-> UTF-8 of the value bridge.
#include "core/value/applied/value_utf8.h"

namespace pelmora77::value {

namespace {

constexpr char32_t replacement = 0xFFFD;

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Reads the code point at `position` and advances past it.
char32_t next_code_point(const char16_t* units, size_t count, size_t& position) {
  const char16_t unit = units[position++];
  if (is_high_surrogate(unit)) {
    if (position < count && is_low_surrogate(units[position])) {
      const char16_t low = units[position++];
      return 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
    }
    return replacement;
  }
  if (is_low_surrogate(unit)) return replacement;
  return unit;
}

// Writes the UTF-8 form of `code_point` into `bytes`; returns the byte count.
size_t encode(char32_t code_point, char* bytes) {
  if (code_point < 0x80) {
    bytes[0] = static_cast<char>(code_point);
    return 1;
  }
  if (code_point < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (code_point >> 6));
    bytes[1] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 2;
  }
  if (code_point < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (code_point >> 12));
    bytes[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 3;
  }
  bytes[0] = static_cast<char>(0xF0 | (code_point >> 18));
  bytes[1] = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
  bytes[2] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
  bytes[3] = static_cast<char>(0x80 | (code_point & 0x3F));
  return 4;
}

void append_code_point(std::u16string& out, char32_t code_point) {
  if (code_point < 0x10000) {
    out.push_back(static_cast<char16_t>(code_point));
    return;
  }
  code_point -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (code_point >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
}

// Decodes one sequence at `position`; false when it is ill-formed.
bool decode_sequence(const unsigned char* bytes, size_t count, size_t& position,
                     char32_t& code_point) {
  const unsigned char lead = bytes[position];
  if (lead < 0x80) {
    code_point = lead;
    ++position;
    return true;
  }
  size_t length;
  char32_t minimum;
  if (lead >= 0xC0 && lead <= 0xDF) {
    length = 2;
    minimum = 0x80;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    minimum = 0x800;
    code_point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF7) {
    length = 4;
    minimum = 0x10000;
    code_point = lead & 0x07;
  } else {
    return false;  // a continuation byte or F8..FF where a sequence must start
  }
  if (count - position < length) return false;
  for (size_t i = 1; i < length; ++i) {
    const unsigned char byte = bytes[position + i];
    if (byte < 0x80 || byte > 0xBF) return false;
    code_point = (code_point << 6) | (byte & 0x3F);
  }
  if (code_point < minimum) return false;  // overlong
  if (code_point >= 0xD800 && code_point <= 0xDFFF) return false;
  if (code_point > 0x10FFFF) return false;
  position += length;
  return true;
}

}  // namespace

std::string wide_to_utf8(const char16_t* units, size_t count) {
  std::string out;
  append_utf8(out, std::u16string_view(units, count));
  return out;
}

void append_utf8(std::string& out, std::u16string_view text) {
  // Sized once and written in place.
  const size_t start = out.size();
  out.resize(start + utf8_length(text));
  write_utf8(text, out.data() + start);
}

char* write_utf8(std::u16string_view text, char* out) {
  // Every text that enters the run time passes here.
  size_t position = 0;
  while (position < text.size()) {
    const char16_t unit = text[position];
    if (unit < 0x80) {
      *out++ = static_cast<char>(unit);
      ++position;
      continue;
    }
    out += encode(next_code_point(text.data(), text.size(), position), out);
  }
  return out;
}

bool utf8_to_wide(const char* bytes, size_t count, std::u16string& out) {
  out.clear();
  out.reserve(count);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes);
  size_t position = 0;
  while (position < count) {
    char32_t code_point;
    if (!decode_sequence(data, count, position, code_point)) return false;
    append_code_point(out, code_point);
  }
  return true;
}

size_t utf8_length(std::u16string_view wide) {
  size_t length = 0;
  size_t position = 0;
  while (position < wide.size()) {
    if (wide[position] < 0x80) {
      ++length;
      ++position;
      continue;
    }
    const char32_t code_point = next_code_point(wide.data(), wide.size(), position);
    length += code_point < 0x80 ? 1 : code_point < 0x800 ? 2 : code_point < 0x10000 ? 3 : 4;
  }
  return length;
}

bool wide_equals_utf8(std::u16string_view wide, std::string_view utf8) {
  // Restoring checks every text this way, so ASCII units are compared without encoding.
  char bytes[4];
  size_t position = 0;
  size_t offset = 0;
  while (position < wide.size()) {
    const char16_t unit = wide[position];
    if (unit < 0x80) {
      if (offset == utf8.size() || utf8[offset] != static_cast<char>(unit)) return false;
      ++position;
      ++offset;
      continue;
    }
    const size_t length = encode(next_code_point(wide.data(), wide.size(), position), bytes);
    if (utf8.size() - offset < length) return false;
    for (size_t i = 0; i < length; ++i) {
      if (utf8[offset + i] != bytes[i]) return false;
    }
    offset += length;
  }
  return offset == utf8.size();
}

}  // namespace pelmora77::value

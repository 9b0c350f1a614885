// UTF-8 validation and the name folding of the language: "A".."Z", "А".."Я" and "Ё" compare equal
// to their lower-case letters; no other letter is folded, so the comparison is the same on every
// machine whatever its locale.
#include <cstring>

#include "core/text/text.h"

namespace pelmora77::text {
namespace {

// Length of the sequence that a lead byte starts, as the folding and decoding read it (they are
// applied to validated text, so continuation bytes never appear here in practice).
size_t lead_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead <= 0xDF) return 2;
  if (lead <= 0xEF) return 3;
  return 4;
}

uint32_t fold_code_point(uint32_t cp) {
  if ((cp >= 0x41 && cp <= 0x5A) || (cp >= 0x410 && cp <= 0x42F)) return cp + 32;
  if (cp == 0x401) return 0x451;
  return cp;
}

bool in_range(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

// Length of the well-formed sequence at bytes[i], or 0 when it is not well-formed (Unicode's
// table of well-formed UTF-8 byte sequences; NUL counts as ill-formed here).
size_t well_formed_length(const unsigned char* bytes, size_t i, size_t length) {
  const unsigned char lead = bytes[i];
  if (lead == 0) return 0;
  if (lead < 0x80) return 1;
  unsigned char low = 0x80, high = 0xBF;
  size_t size = 0;
  if (in_range(lead, 0xC2, 0xDF)) {
    size = 2;
  } else if (in_range(lead, 0xE0, 0xEF)) {
    size = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (in_range(lead, 0xF0, 0xF4)) {
    size = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (length - i < size) return 0;
  if (!in_range(bytes[i + 1], low, high)) return 0;
  for (size_t k = 2; k < size; ++k) {
    if (!in_range(bytes[i + k], 0x80, 0xBF)) return 0;
  }
  return size;
}

}  // namespace

bool is_valid_utf8(const char* bytes, size_t length) {
  if (bytes == nullptr || length == 0) return false;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < length;) {
    const size_t size = well_formed_length(data, i, length);
    if (size == 0) return false;
    i += size;
  }
  return true;
}

bool utf8_decode_next(const char* bytes, size_t length, size_t& position, uint32_t& code_point) {
  if (bytes == nullptr || position >= length) return false;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes);
  const unsigned char lead = data[position];
  const size_t size = lead_length(lead);
  static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  uint32_t cp = lead & kLeadMask[size];
  // A sequence cut off by the end of unvalidated input stops there rather than reading past it.
  const size_t end = length - position < size ? length : position + size;
  for (size_t k = position + 1; k < end; ++k) cp = (cp << 6) | (data[k] & 0x3F);
  position = end;
  code_point = fold_code_point(cp);
  return true;
}

std::string utf8_fold_case(const char* bytes, size_t length) {
  if (bytes == nullptr || length == 0) return {};
  std::string out(bytes, length);
  auto* data = reinterpret_cast<unsigned char*>(out.data());
  for (size_t i = 0; i < length;) {
    const unsigned char lead = data[i];
    if (in_range(lead, 0x41, 0x5A)) {
      data[i++] = static_cast<unsigned char>(lead + 0x20);
      continue;
    }
    if (lead == 0xD0 && i + 1 < length) {
      unsigned char& second = data[i + 1];
      if (in_range(second, 0x90, 0x9F)) {
        second = static_cast<unsigned char>(second + 0x20);
      } else if (in_range(second, 0xA0, 0xAF)) {
        data[i] = 0xD1;
        second = static_cast<unsigned char>(second - 0x20);
      } else if (second == 0x81) {
        data[i] = 0xD1;
        second = 0x91;
      }
      i += 2;
      continue;
    }
    i += lead_length(lead);
  }
  return out;
}

std::string utf8_copy_or_empty(const char* bytes, size_t length) {
  if (bytes == nullptr || length == 0) return {};
  // Validated and folded in one pass over the one copy.
  std::string out(bytes, length);
  auto* data = reinterpret_cast<unsigned char*>(out.data());
  for (size_t i = 0; i < length;) {
    const size_t size = well_formed_length(data, i, length);
    if (size == 0) return {};
    if (size == 1 && in_range(data[i], 0x41, 0x5A)) {
      data[i] = static_cast<unsigned char>(data[i] + 0x20);
    } else if (size == 2 && data[i] == 0xD0) {
      unsigned char& second = data[i + 1];
      if (in_range(second, 0x90, 0x9F)) {
        second = static_cast<unsigned char>(second + 0x20);
      } else if (in_range(second, 0xA0, 0xAF)) {
        data[i] = 0xD1;
        second = static_cast<unsigned char>(second - 0x20);
      } else if (second == 0x81) {
        data[i] = 0xD1;
        second = 0x91;
      }
    }
    i += size;
  }
  return out;
}

bool utf8_equal(const char* a, size_t a_length, const char* b, size_t b_length) {
  if (a_length != b_length || a_length == 0 || a == nullptr || b == nullptr) return false;
  if (std::memcmp(a, b, a_length) == 0) return is_valid_utf8(a, a_length);
  // One pass, validating and comparing together. Folding keeps every sequence's length, so
  // sequences of different lengths can never fold equal, and an invalid one fails either way.
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  for (size_t i = 0; i < a_length;) {
    const size_t size = well_formed_length(x, i, a_length);
    if (size == 0 || well_formed_length(y, i, b_length) != size) return false;
    if (size == 1) {
      if (fold_code_point(x[i]) != fold_code_point(y[i])) return false;
    } else if (size == 2) {
      const auto pair = [](const unsigned char* p) {
        return fold_code_point((uint32_t{p[0] & 0x1Fu} << 6) | (p[1] & 0x3Fu));
      };
      if (pair(x + i) != pair(y + i)) return false;
    } else if (std::memcmp(x + i, y + i, size) != 0) {
      return false;  // nothing of three or four bytes is folded
    }
    i += size;
  }
  return true;
}

bool wide_utf8_equal(std::u16string_view a, std::u16string_view b) {
  const std::string a8 = utf16_to_utf8(a);
  const std::string b8 = utf16_to_utf8(b);
  return utf8_equal(a8.data(), a8.size(), b8.data(), b8.size());
}

}  // namespace pelmora77::text

// UTF-8 validation and the name folding of the language: "A".."Z", "А".."Я" and "Ё" compare equal
// to their lower-case letters; no other letter is folded, so the comparison is the same on every
// machine whatever its locale.
#include <array>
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

constexpr uint32_t fold_code_point(uint32_t cp) {
  if ((cp >= 0x41 && cp <= 0x5A) || (cp >= 0x410 && cp <= 0x42F)) return cp + 32;
  if (cp == 0x401) return 0x451;
  return cp;
}

bool in_range(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Leads of the well-formed two-byte sequences (C0 and C1 would only start overlong forms).
bool is_pair_lead(unsigned char byte) { return in_range(byte, 0xC2, 0xDF); }

// The folding as tables, so that the name key and the comparison take one look-up per letter:
// ASCII bytes, and the second byte of a pair led by D0 (the block of the Russian capitals) as
// the folded pair, lead first. Pairs with any other lead fold to themselves.
constexpr auto kAsciiFold = [] {
  std::array<unsigned char, 128> table{};
  for (unsigned c = 0; c < 128; ++c) {
    table[c] = static_cast<unsigned char>(fold_code_point(c));
  }
  return table;
}();

constexpr auto kD0PairFold = [] {
  std::array<uint16_t, 64> table{};
  for (unsigned second = 0x80; second <= 0xBF; ++second) {
    const uint32_t folded = fold_code_point(0x400 | (second & 0x3F));
    table[second & 0x3F] =
        static_cast<uint16_t>((0xC0 | folded >> 6) << 8 | (0x80 | (folded & 0x3F)));
  }
  return table;
}();

// The folded pair of a well-formed two-byte sequence, lead in the high byte.
// Both forms are computed and one is chosen without a branch: Russian text mixes the leads D0
// and D1 too irregularly for a branch to be predicted.
uint16_t fold_pair(unsigned char lead, unsigned char second) {
  const uint16_t folded = kD0PairFold[second & 0x3F];
  const auto plain = static_cast<uint16_t>(lead << 8 | second);
  return lead == 0xD0 ? folded : plain;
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

// Validates and folds in place in one pass; false at the first ill-formed sequence (the bytes
// before it are then already folded).
bool fold_valid_in_place(unsigned char* data, size_t length) {
  for (size_t i = 0; i < length;) {
    const unsigned char lead = data[i];
    if (lead < 0x80) {
      if (lead == 0) return false;
      data[i++] = kAsciiFold[lead];
      continue;
    }
    if (is_pair_lead(lead)) {
      if (i + 1 == length || !is_continuation(data[i + 1])) return false;
      const uint16_t folded = fold_pair(lead, data[i + 1]);
      data[i] = static_cast<unsigned char>(folded >> 8);
      data[i + 1] = static_cast<unsigned char>(folded);
      i += 2;
      continue;
    }
    const size_t size = well_formed_length(data, i, length);
    if (size == 0) return false;
    i += size;  // nothing of three or four bytes is folded
  }
  return true;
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

bool utf8_fold_into(const char* bytes, size_t length, std::string& out) {
  if (bytes == nullptr || length == 0) {
    out.clear();
    return false;
  }
  out.assign(bytes, length);
  if (!fold_valid_in_place(reinterpret_cast<unsigned char*>(out.data()), length)) {
    out.clear();
    return false;
  }
  return true;
}

std::string utf8_copy_or_empty(const char* bytes, size_t length) {
  std::string out;
  utf8_fold_into(bytes, length, out);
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
    const unsigned char p = x[i];
    const unsigned char q = y[i];
    if ((p | q) < 0x80) {
      if (p == 0 || q == 0 || kAsciiFold[p] != kAsciiFold[q]) return false;
      ++i;
      continue;
    }
    if (is_pair_lead(p) && is_pair_lead(q)) {
      if (i + 1 == a_length || !is_continuation(x[i + 1]) || !is_continuation(y[i + 1]) ||
          fold_pair(p, x[i + 1]) != fold_pair(q, y[i + 1])) {
        return false;
      }
      i += 2;
      continue;
    }
    const size_t size = well_formed_length(x, i, a_length);
    if (size < 3 || well_formed_length(y, i, b_length) != size) return false;
    if (std::memcmp(x + i, y + i, size) != 0) return false;  // nothing this long is folded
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

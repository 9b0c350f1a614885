// The table-driven name key and folded comparison against the plain per-code-point forms they
// replaced, kept here as the reference: every one- and two-byte text, and many longer texts made
// of the bytes where validity and folding change, must give the same answers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/text/text.h"

namespace pelmora77 {
namespace {

uint32_t names_reference_fold(uint32_t cp) {
  if ((cp >= 0x41 && cp <= 0x5A) || (cp >= 0x410 && cp <= 0x42F)) return cp + 32;
  if (cp == 0x401) return 0x451;
  return cp;
}

// Unicode's table of well-formed sequences; NUL is ill-formed; 0 for an ill-formed sequence.
size_t names_reference_length(const unsigned char* bytes, size_t i, size_t length) {
  const unsigned char lead = bytes[i];
  if (lead == 0) return 0;
  if (lead < 0x80) return 1;
  unsigned char low = 0x80, high = 0xBF;
  size_t size = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (length - i < size) return 0;
  if (bytes[i + 1] < low || bytes[i + 1] > high) return 0;
  for (size_t k = 2; k < size; ++k) {
    if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return 0;
  }
  return size;
}

// The name key: each code point decoded, folded and encoded again; empty for invalid text.
std::string names_reference_key(const std::string& text) {
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const size_t size = names_reference_length(data, i, text.size());
    if (size == 0) return {};
    if (size == 1) {
      out.push_back(static_cast<char>(names_reference_fold(data[i])));
    } else if (size == 2) {
      const uint32_t cp =
          names_reference_fold((uint32_t{data[i] & 0x1Fu} << 6) | (data[i + 1] & 0x3Fu));
      out.push_back(static_cast<char>(0xC0 | cp >> 6));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.append(text, i, size);
    }
    i += size;
  }
  return out;
}

// Valid text with every letter that folds turned back into its capital; other text unchanged.
std::string names_reference_upper(const std::string& text) {
  if (names_reference_key(text).empty()) return text;
  std::string out = text;
  for (size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 32);
    if (i + 1 == out.size()) continue;
    const auto d = static_cast<unsigned char>(out[i + 1]);
    const uint32_t cp = (uint32_t{c & 0x1Fu} << 6) | (d & 0x3Fu);
    if ((c != 0xD0 && c != 0xD1) || (d & 0xC0) != 0x80) continue;
    uint32_t upper = cp;
    if (cp >= 0x430 && cp <= 0x44F) upper = cp - 32;
    if (cp == 0x451) upper = 0x401;
    out[i] = static_cast<char>(0xC0 | upper >> 6);
    out[i + 1] = static_cast<char>(0x80 | (upper & 0x3F));
    ++i;
  }
  return out;
}

// Equal after folding, both valid: the keys of both, compared.
bool names_reference_equal(const std::string& a, const std::string& b) {
  if (a.empty() || a.size() != b.size()) return false;
  const std::string ka = names_reference_key(a);
  return !ka.empty() && ka == names_reference_key(b);
}

// Bytes where validity or folding changes, and letters of both cases.
const std::vector<unsigned char> kNamesEdgeBytes = {
    0x00, 0x01, 0x20, 0x40, 0x41, 0x5A, 0x5B, 0x60, 0x61, 0x7A, 0x7F, 0x80,
    0x81, 0x8F, 0x90, 0x91, 0x9F, 0xA0, 0xAF, 0xB0, 0xBF, 0xC0, 0xC1, 0xC2,
    0xCF, 0xD0, 0xD1, 0xDF, 0xE0, 0xE2, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};

void expect_names_equal_agrees(const std::string& a, const std::string& b) {
  ASSERT_EQ(text::utf8_equal(a, b), names_reference_equal(a, b))
      << testing::PrintToString(a) << " / " << testing::PrintToString(b);
}

void expect_names_agree(const std::string& a, const std::string& b) {
  const std::string key = names_reference_key(a);
  ASSERT_EQ(text::utf8_copy_or_empty(a), key) << testing::PrintToString(a);
  std::string buffer = "left over";
  ASSERT_EQ(text::utf8_fold_into(a, buffer), !key.empty()) << testing::PrintToString(a);
  ASSERT_EQ(buffer, key) << testing::PrintToString(a);
  expect_names_equal_agrees(a, b);
  expect_names_equal_agrees(b, a);
}

TEST(NameKeyDifferential, EveryTextOfOneAndTwoBytes) {
  for (unsigned first = 0; first < 256; ++first) {
    const std::string one(1, static_cast<char>(first));
    expect_names_agree(one, names_reference_key(one));
    for (unsigned second = 0; second < 256; ++second) {
      const std::string two = {static_cast<char>(first), static_cast<char>(second)};
      // Against its small and capital forms, and a text that differs in its last byte.
      expect_names_agree(two, names_reference_key(two));
      expect_names_agree(two, names_reference_upper(two));
      expect_names_agree(two, std::string(1, static_cast<char>(first)) + "a");
    }
  }
}

TEST(NameKeyDifferential, EveryPairOfEdgeTextsOfTwoBytes) {
  std::vector<std::string> texts;
  for (unsigned char first : kNamesEdgeBytes) {
    for (unsigned char second : kNamesEdgeBytes) {
      texts.push_back({static_cast<char>(first), static_cast<char>(second)});
    }
  }
  for (const std::string& a : texts) {
    for (const std::string& b : texts) expect_names_equal_agrees(a, b);
  }
}

TEST(NameKeyDifferential, LongerTextsAndTheirCaseVariants) {
  std::mt19937 random(20261217);
  const std::vector<std::string> letters = {"a",
                                            "Z",
                                            "Ё",
                                            "ё",
                                            "Я",
                                            "я",
                                            "П",
                                            "р",
                                            "Ђ",
                                            "€",
                                            "😀",
                                            "_",
                                            " ",
                                            ".",
                                            "0",
                                            "\xD0",
                                            "\x80",
                                            "\xE0\x80",
                                            "\xF4\x90\x80\x80",
                                            std::string(1, '\0')};
  for (int round = 0; round < 40000; ++round) {
    std::string a;
    std::string b;
    const int count = 1 + static_cast<int>(random() % 12);
    for (int k = 0; k < count; ++k) {
      if (random() % 2 == 0) {
        a += letters[random() % letters.size()];
      } else {
        a.push_back(static_cast<char>(kNamesEdgeBytes[random() % kNamesEdgeBytes.size()]));
      }
    }
    // The other side: the same text with letters of the other case, or one byte changed.
    b = random() % 2 == 0 ? names_reference_upper(a) : names_reference_key(a);
    if (b.empty()) b = a;
    if (b.size() == a.size() && random() % 3 == 0) {
      b[random() % b.size()] =
          static_cast<char>(kNamesEdgeBytes[random() % kNamesEdgeBytes.size()]);
    }
    expect_names_agree(a, b);
    expect_names_agree(b, names_reference_upper(b));
  }
}

}  // namespace
}  // namespace pelmora77

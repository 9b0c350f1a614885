#include "core/text/text.h"

#include <gtest/gtest.h>

#include <system_error>
#include <vector>

namespace pelmora77 {
namespace {

std::string bytes(std::initializer_list<unsigned> values) {
  std::string out;
  for (unsigned v : values) out.push_back(static_cast<char>(v));
  return out;
}

TEST(TextConversion, BothUtf16ConvertersAgree) {
  const struct {
    std::u16string input;
    std::string expected;
  } cases[] = {
      {u"", ""},
      {u"abc", "abc"},
      {u"Справочник", "Справочник"},
      {u"\U0001F600", bytes({0xF0, 0x9F, 0x98, 0x80})},
      {u"\u20AC\uFFFF", bytes({0xE2, 0x82, 0xAC, 0xEF, 0xBF, 0xBF})},
      {std::u16string{u'a', char16_t(0xD83D)}, ""},        // high surrogate at the end
      {std::u16string{char16_t(0xD83D), u'a'}, ""},        // high surrogate before a letter
      {std::u16string{u'a', char16_t(0xDE00), u'b'}, ""},  // lone low surrogate
      {std::u16string{char16_t(0xDBFF), char16_t(0xDFFF)}, bytes({0xF4, 0x8F, 0xBF, 0xBF})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf16_to_utf8(c.input), c.expected);
    EXPECT_EQ(module::utf16_to_utf8(c.input), c.expected);
  }
}

TEST(TextConversion, Utf8ToUtf16IsStrict) {
  EXPECT_EQ(utf8_to_utf16("ёлка"), u"ёлка");
  EXPECT_EQ(utf8_to_utf16(bytes({0xF0, 0x9F, 0x98, 0x80})), u"\U0001F600");
  EXPECT_EQ(utf8_to_utf16(bytes({0x61, 0xC0, 0x80})), u"");
  EXPECT_EQ(utf8_to_utf16(bytes({0xED, 0xA0, 0x80})), u"");
  EXPECT_EQ(utf8_to_utf16(""), u"");
}

TEST(TextConversion, FallbackOnlyWhenConversionIsEmpty) {
  EXPECT_EQ(module::utf16_to_utf8_with_fallback(u"имя", "?"), "имя");
  EXPECT_EQ(module::utf16_to_utf8_with_fallback(std::u16string(1, char16_t(0xD800)), "?"), "?");
  EXPECT_EQ(module::utf16_to_utf8_with_fallback(u"", "empty"), "empty");
  EXPECT_EQ(module::utf16_to_utf8_with_fallback(u"", nullptr), "");
}

TEST(Utf8Validity, AcceptsWellFormedAndRejectsTheRest) {
  for (const std::string& good :
       {std::string("a"), std::string("Ёлка"), bytes({0xC2, 0x80}), bytes({0xE0, 0xA0, 0x80}),
        bytes({0xED, 0x9F, 0xBF}), bytes({0xEE, 0x80, 0x80}), bytes({0xF0, 0x90, 0x80, 0x80}),
        bytes({0xF4, 0x8F, 0xBF, 0xBF}), bytes({0x7F})}) {
    EXPECT_TRUE(text::is_valid_utf8(good)) << good;
  }
  for (const std::string& bad :
       {std::string(), bytes({0xC0, 0x80}), bytes({0xC1, 0xBF}), bytes({0xE0, 0x80, 0x80}),
        bytes({0xED, 0xA0, 0x80}), bytes({0xF0, 0x80, 0x80, 0x80}), bytes({0xF4, 0x90, 0x80, 0x80}),
        bytes({0xF5, 0x80, 0x80, 0x80}), bytes({0x80}), bytes({0xD0}), bytes({0xE2, 0x82}),
        std::string("a\0b", 3), std::string(1, '\0')}) {
    EXPECT_FALSE(text::is_valid_utf8(bad)) << testing::PrintToString(bad);
  }
}

TEST(NameFolding, FoldsAsciiAndRussianCapitalsOnly) {
  EXPECT_EQ(text::utf8_copy_or_empty("ЁЛКА Tree"), "ёлка tree");
  EXPECT_EQ(text::utf8_copy_or_empty("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"),
            "абвгдежзийклмнопрстуфхцчшщъыьэюя");
  EXPECT_EQ(text::utf8_copy_or_empty("ЂЃЄÀ"), "ЂЃЄÀ");
  EXPECT_EQ(text::utf8_copy_or_empty(bytes({0x41, 0xC0, 0x80})), "");
  EXPECT_EQ(text::utf8_copy_or_empty(""), "");
  // Folding keeps the byte length even for texts that are not valid.
  EXPECT_EQ(text::utf8_fold_case(bytes({0x41, 0xD0})), bytes({0x61, 0xD0}));
}

TEST(NameFolding, DecodeNextFoldsAndStopsAtTheEnd) {
  const std::string name = "Ёж\U0001F600Z";
  size_t position = 0;
  uint32_t cp = 0;
  std::vector<uint32_t> points;
  while (text::utf8_decode_next(name.data(), name.size(), position, cp)) points.push_back(cp);
  EXPECT_EQ(points, (std::vector<uint32_t>{0x451, 0x436, 0x1F600, 0x7A}));
  EXPECT_EQ(position, name.size());
}

TEST(NameFolding, DecodeNextNeverReadsPastTheEnd) {
  // A lead byte promising four bytes with only two present: decoding stops at the end.
  const std::string cut = bytes({0xF0, 0x9F});
  size_t position = 0;
  uint32_t cp = 0;
  ASSERT_TRUE(text::utf8_decode_next(cut.data(), cut.size(), position, cp));
  EXPECT_EQ(position, 2u);
  EXPECT_FALSE(text::utf8_decode_next(cut.data(), cut.size(), position, cp));
}

TEST(NameFolding, Equality) {
  const struct {
    std::string a, b;
    bool equal;
  } cases[] = {
      {"Справочник", "справочник", true},
      {"ИмяЁ", "имяё", true},
      {"Value", "vALUE", true},
      {"Ђ", "ђ", false},
      {"", "", false},
      {"a", "ab", false},
      {"a", "b", false},
      {bytes({0xC0, 0x80}), bytes({0xC0, 0x80}), false},
      {bytes({0x41, 0xC0}), bytes({0x61, 0xC0}), false},
      {"€Ab", "€aB", true},
      {"😀Яz", "😀яZ", true},
      {"Яa", "aЯ", false},
      {"ЁЖ", "ёж", true},
      {"Ёж", "еж", false},
      {"Ab" + bytes({0xFF}), "aB" + bytes({0xFF}), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::utf8_equal(c.a, c.b), c.equal) << c.a << " / " << c.b;
  }
  EXPECT_TRUE(text::wide_utf8_equal(u"Документ", u"ДОКУМЕНТ"));
  EXPECT_FALSE(text::wide_utf8_equal(std::u16string(1, char16_t(0xD800)),
                                     std::u16string(1, char16_t(0xD800))));
}

TEST(AsciiText, NarrowingAndWidening) {
  EXPECT_EQ(text::ascii_from_wide(u"20240131"), "20240131");
  EXPECT_EQ(text::ascii_from_wide(u"12я"), "");
  std::string out = "stale";
  EXPECT_TRUE(value::wide_to_ascii(u"abc", out));
  EXPECT_EQ(out, "abc");
  EXPECT_FALSE(value::wide_to_ascii(u"ab\u00E9c", out));
  EXPECT_EQ(out, "ab");
  EXPECT_TRUE(text::is_all_digits(u"0123456789"));
  EXPECT_FALSE(text::is_all_digits(u""));
  EXPECT_FALSE(text::is_all_digits(u"12a"));
  EXPECT_FALSE(text::is_all_digits(u"\u0661"));  // Arabic-Indic digit one
  EXPECT_EQ(value::widen_ascii("19.5", 4), u"19.5");
  EXPECT_EQ(value::widen_c_string("path/file.txt"), u"path/file.txt");
  EXPECT_EQ(value::widen_c_string(""), u"");
}

#ifndef _WIN32
TEST(AsciiText, WidenCStringRaisesForInvalidNarrowText) {
  EXPECT_THROW(value::widen_c_string("\xC0\x80"), std::system_error);
}
#endif

TEST(LowerCase, InvariantLowerCasing) {
  const std::u16string mixed = u"ABC Ёлка ЖУК \u0130x";
  const std::u16string lower = value::to_lower_case(mixed.data(), mixed.size());
  ASSERT_EQ(lower.size(), mixed.size());
  EXPECT_EQ(lower.substr(0, 12), u"abc ёлка жук");
  EXPECT_EQ(value::to_lower_case(u"", 0), u"");
  const std::u16string pair = u"\U0001F600A";
  EXPECT_EQ(value::to_lower_case(pair.data(), pair.size()), u"\U0001F600a");
}

TEST(Trimming, TrimWhitespace) {
  EXPECT_EQ(trim_whitespace(u" \t\r\n text  value \v\f"), u"text  value");
  EXPECT_EQ(trim_whitespace(u"   "), u"");
  EXPECT_EQ(trim_whitespace(u""), u"");
}

TEST(Trimming, TrimWideTextNormalisesNumbers) {
  const struct {
    std::u16string input;
    bool normalise;
    std::u16string expected;
  } cases[] = {
      {u" 0042 ", true, u"42"},
      {u"000", true, u"0"},
      {u"0x42", true, u"0x42"},
      {u" 0042 ", false, u" 0042 "},
      {u"\t\r\n7\n", true, u"7"},
      {u" 0 42 ", true, u"0 42"},
      {u"   ", true, u""},
      {u"\u00A0"
       "01",
       true,
       u"\u00A0"
       "01"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trim_wide_text(c.input.data(), c.input.size(), c.normalise), c.expected);
  }
  EXPECT_EQ(trim_wide_text(nullptr, 0, true), u"");
}

TEST(Trimming, SplitAtSemicolon) {
  const std::string text = "name;detail;more";
  EXPECT_EQ(split_at_semicolon(text.data(), text.size()), "name");
  EXPECT_EQ(split_at_semicolon("plain", 5), "plain");
  EXPECT_EQ(split_at_semicolon(";x", 2), "");
}

}  // namespace
}  // namespace pelmora77

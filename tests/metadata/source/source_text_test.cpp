#include "metadata/source/source_text.h"
#include "tests/support/test_helpers.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace pelmora77::source {
namespace {

using test::error_of;
TEST(SrcTextRules, BytesAndLineEndsGiveTheirCodes) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string code;  // empty: accepted
  };
  const Case cases[] = {
      {"empty file", "", ""},
      {"one CRLF line", "A\r\n", ""},
      {"bare LF", "A\n", "src-resource-must-use-crlf"},
      {"bare CR", "A\rB", "src-resource-must-use-crlf"},
      {"CR at the end", "A\r", "src-resource-must-use-crlf"},
      {"LF at offset 0", "\nA", "src-resource-must-use-crlf"},
      {"TAB anywhere", "\tA\t\r\n", ""},
      {"control byte in code", "A = 1\x01;", "src-resource-control-byte-forbidden:offset=5"},
      {"control byte in a string", "A = \"\x01\";", ""},
      {"control byte in a comment", "A; // \x01\r\n", ""},
      {"comment ends at the line end", "// x\r\n\x01",
       "src-resource-control-byte-forbidden:offset=6"},
      {"a quote in a comment opens no string", "// \"\r\nB\x02",
       "src-resource-control-byte-forbidden:offset=7"},
      {"doubled quotes keep the string open", "\"a\"\"b\x01\"", ""},
      {"a string runs across lines", "\"a\r\n\x01\"", ""},
      {"slashes in a string open no comment", "\"//\"\x01",
       "src-resource-control-byte-forbidden:offset=4"},
      {"0x98 in code", "A\x98", "src-resource-invalid-cp1251-byte"},
      {"0x98 in a string", "\"\x98\"", "src-resource-invalid-cp1251-byte"},
      {"0x98 in a comment", "//\x98", "src-resource-invalid-cp1251-byte"},
      {"bare LF in a comment", "// x\n", "src-resource-must-use-crlf"},
      {"UTF-8 byte-order mark",
       "\xEF\xBB\xBF"
       "A",
       "src-resource-utf8-bom-forbidden"},
      {"the same bytes later are letters", "A\xEF\xBB\xBF", ""},
      {"Cyrillic letters", "\xC0\xE1\xFF\xA8\xB8\r\n", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of([&] { check_src_text_rules(c.bytes); }), c.code) << c.name;
  }
}

TEST(SrcTextRules, LogicalNamesGiveTheirCodes) {
  const std::string invalid = "source logical name is invalid";
  const std::string reserved = "source logical name is Windows-reserved";
  struct Case {
    std::u16string name;
    std::string code;
  };
  const Case cases[] = {
      {u"Справочник", ""},
      {u"Форма.frm", ""},
      {u"", invalid},
      {u".", invalid},
      {u"..", invalid},
      {std::u16string(160, u'я'), ""},
      {std::u16string(161, u'я'), invalid},
      {u"a/b", invalid},
      {u"a\\b", invalid},
      {u"a:b", invalid},
      {u"name.", invalid},
      {u"name ", invalid},
      {u"a\tb", invalid},
      {u"con.txt", reserved},
      {u"Lpt1", reserved},
      {u"NUL.frm", reserved},
      {u"aux", reserved},
      {u"COM9", reserved},
      {u"COM0", ""},
      {u"CONSOLE", ""},
      {u"aux_1", ""},
      {u"LPT10", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of([&] { check_source_logical_name(c.name); }), c.code)
        << wide_to_utf8_strict(c.name);
  }
}

TEST(SrcTextConversions, MalformedUtf8GivesItsCode) {
  struct Case {
    std::string bytes;
    std::string code;
  };
  const Case cases[] = {
      {"\xC0\x80", "overlong UTF-8 in source workspace contract"},
      {"\xE0\x80\x80", "overlong UTF-8 in source workspace contract"},
      {"\xF0\x80\x80\x80", "overlong UTF-8 in source workspace contract"},
      {"\xED\xA0\x80", "invalid UTF-8 codepoint in source workspace contract"},
      {"\xF4\x90\x80\x80", "invalid UTF-8 codepoint in source workspace contract"},
      {"\xE2\x82", "truncated UTF-8 in source workspace contract"},
      {"\x80", "invalid UTF-8 in source workspace contract"},
      {"\xF8\x80\x80\x80\x80", "invalid UTF-8 in source workspace contract"},
      {"\xC3\x41", "invalid UTF-8 continuation in source workspace contract"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of([&] { utf8_to_wide_strict(c.bytes); }), c.code);
  }
  EXPECT_EQ(utf8_to_wide_strict(""), u"");
  EXPECT_EQ(utf8_to_wide_strict("A\xD0\xAF\xE2\x82\xAC\xF0\x9F\x98\x80"), u"AЯ€\U0001F600");
}

TEST(SrcTextConversions, Utf16RoundTripsAndRefusesLoneSurrogates) {
  const std::u16string text = u"Права/ОбъектыМетаданных.txt \U0001F600";
  EXPECT_EQ(utf8_to_wide_strict(wide_to_utf8_strict(text)), text);
  EXPECT_EQ(error_of([] { wide_to_utf8_strict(std::u16string(1, char16_t(0xD800))); }),
            "invalid UTF-16 source text");
  EXPECT_EQ(error_of([] {
              wide_to_utf8_strict(std::u16string{char16_t(0xD800), u'a'});
            }),
            "invalid UTF-16 source text");
  EXPECT_EQ(error_of([] { wide_to_utf8_strict(std::u16string(1, char16_t(0xDC00))); }),
            "invalid UTF-16 source text");
}

TEST(SrcTextConversions, TrimDropsOnlySpaceTabCrAndLf) {
  EXPECT_EQ(trim_text_whitespace(u" \t\r\nИмя \u00A0\r\n"), u"Имя \u00A0");
  EXPECT_EQ(trim_text_whitespace(u" \t "), u"");
}

}  // namespace
}  // namespace pelmora77::source

#include "data/accounts/account_texts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pelmora77::account {
namespace {

TEST(AccountTexts, CodeForms) {
  struct Case {
    std::u16string code;
    std::u16string normalized;
    std::u16string unpadded;
    std::optional<std::u16string> digits;
  };
  const Case cases[] = {
      {u" 60 . 01 ", u"60.01", u"60.1", u"6001"},
      {u"60.01.", u"60.01", u"60.1", u"6001"},
      {u"60..1", u"60..1", u"60..1", u"601"},
      {u"01.002", u"01.002", u"1.2", u"01002"},
      {u"00", u"00", u"0", u"00"},
      {u"A1.01", u"A1.01", u"A1.1", std::nullopt},
      {u"60.A", u"60.A", u"60.A", std::nullopt},
      {u"", u"", u"", std::nullopt},
      {u" . ", u"", u"", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::u16string normalized = normalize_account_code(c.code);
    EXPECT_EQ(normalized, c.normalized);
    EXPECT_EQ(unpadded_account_code(normalized), c.unpadded);
    EXPECT_EQ(digit_account_code(normalized), c.digits);
    EXPECT_EQ(data::account_digit_key(normalized), c.digits);
  }
}

TEST(AccountTexts, Base36IdentifiersInDecimal) {
  const std::pair<std::u16string, std::optional<std::u16string>> cases[] = {
      {u"A", u"10"},
      {u"   1", u"1"},
      {u"0A", u"10"},
      {u"z", u"35"},
      {u"0", std::nullopt},
      {u"  ", std::nullopt},
      {u"A-1", std::nullopt},
      {u"3W5E11264SGSF", u"18446744073709551615"},
      {u"3W5E11264SGSG", std::nullopt},
  };
  for (const auto& [text, decimal] : cases)
    EXPECT_EQ(canonical_base36_id(text), decimal) << text.size();
}

TEST(AccountTexts, StrictUtf8AndFlags) {
  EXPECT_EQ(utf8_to_wide_strict("\xD0\x94\xD0\xB0"), u"Да");
  EXPECT_EQ(utf8_to_wide_strict("ab\xD0"), u"");            // cut off
  EXPECT_EQ(utf8_to_wide_strict("a\xD0\x20"), u"");         // bad continuation
  EXPECT_EQ(utf8_to_wide_strict("\xF0\x9F\x98\x80"), u"");  // beyond U+FFFF
  EXPECT_EQ(utf8_to_wide_strict("\xFF"), u"");
  EXPECT_EQ(trim_whitespace(u" \t x y \n"), u"x y");
  EXPECT_EQ(join_key(u"60", u"A"), std::u16string(u"60\x1F"
                                                  u"A"));
  for (const auto& [text, flag] :
       std::initializer_list<std::pair<const char*, bool>>{{"1", true},
                                                           {"TRUE", true},
                                                           {"true", true},
                                                           {"\xD0\x94\xD0\xB0", true},
                                                           {"\xD0\x94\xD0\x90", true},
                                                           {"True", false},
                                                           {"0", false},
                                                           {"", false}}) {
    database::FieldValue value;
    value.kind = database::FieldValueKind::Text;
    value.text = text;
    EXPECT_EQ(parse_logical_flag(value), flag) << text;
  }
}

}  // namespace
}  // namespace pelmora77::account

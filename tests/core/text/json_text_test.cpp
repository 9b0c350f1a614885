#include "core/text/json_text.h"

#include <gtest/gtest.h>

namespace pelmora77::json {
namespace {

TEST(JsonText, EscapesControlsQuotesAndBackslashes) {
  const struct {
    std::string input;
    std::string expected;
  } cases[] = {
      {"a\tb\x1F\x7F", "a\\tb\\u001f\x7F"},
      {"\b\f\n\r", "\\b\\f\\n\\r"},
      {"say \"hi\" \\ there", "say \\\"hi\\\" \\\\ there"},
      {std::string("\x00\x01", 2), "\\u0000\\u0001"},
      {"Ёлка /", "Ёлка /"},
      {"\xFF\xC0", "\xFF\xC0"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escape_utf8(c.input.data(), c.input.size()), c.expected);
    EXPECT_EQ(escape_utf8_string(c.input), c.expected);
  }
}

TEST(JsonText, QuotesWideText) {
  EXPECT_EQ(quote_wide(u"Имя \"x\"\n"), "\"Имя \\\"x\\\"\\n\"");
  EXPECT_EQ(quote_wide(u""), "\"\"");
  EXPECT_EQ(quote_wide(std::u16string(1, char16_t(0xDC00))), "\"\"");
}

}  // namespace
}  // namespace pelmora77::json

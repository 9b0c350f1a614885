#include "app/launcher/associations/command_line_quoting.h"

#include <gtest/gtest.h>

namespace pelmora77 {
namespace {

TEST(CommandLineQuoting, QuotesSoThatTheSystemParserGivesTheTextBack) {
  struct Case {
    std::u16string text;
    std::u16string quoted;
  };
  const Case cases[] = {
      {u"", u"\"\""},
      {u"C:\\Bases\\Trade", u"\"C:\\Bases\\Trade\""},
      {u"C:\\Bases\\Trade\\", u"\"C:\\Bases\\Trade\\\\\""},  // a final backslash is doubled
      {u"C:\\a\\\\", u"\"C:\\a\\\\\\\\\""},                  // so is a final run
      {u"say \"hi\"", u"\"say \\\"hi\\\"\""},
      {u"a\\\"b", u"\"a\\\\\\\"b\""},  // a backslash before a quote: doubled, then the escape
      {u"База с пробелами", u"\"База с пробелами\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quote_command_line_argument(c.text), c.quoted)
        << std::string(c.text.begin(), c.text.end());
  }
}

}  // namespace
}  // namespace pelmora77

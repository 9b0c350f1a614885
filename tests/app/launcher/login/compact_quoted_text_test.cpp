#include "app/launcher/login/compact_quoted_text.h"

#include <gtest/gtest.h>

namespace pelmora77 {
namespace {

TEST(CompactQuotedText, RemovesLayoutOutsideLiterals) {
  const struct {
    std::string text;
    std::string compact;
  } cases[] = {
      {"a = 1 ;\r\n\tb", "a=1;b"},
      {"x = \"a b\t c\"", "x=\"a b\t c\""},
      {"a // comment \"q\r\nb", "ab"},
      {"a // to the end", "a"},
      {"\"say \"\"hi there\"\" now\" x", "\"say \"\"hi there\"\" now\"x"},
      {"\"// not a comment\" y", "\"// not a comment\"y"},
      {"\"open literal  ", "\"open literal  "},
      {"a / b", "a/b"},
  };
  for (const auto& c : cases) EXPECT_EQ(compact_quoted_text(c.text), c.compact) << c.text;
}

}  // namespace
}  // namespace pelmora77

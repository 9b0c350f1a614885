// Texts made with the operating system's help: error messages and GUID tokens.
#include <gtest/gtest.h>

#include <set>

#include "core/text/guid_token.h"
#include "core/text/win32_error_text.h"

namespace pelmora77 {
namespace {

TEST(Win32ErrorText, NamesOperationCodeAndMessage) {
  const std::u16string text = format_win32_error(u"CreateFileW", 5);
  const std::u16string head = u"CreateFileW failed (5)";
  ASSERT_EQ(text.substr(0, head.size()), head);
  ASSERT_GT(text.size(), head.size() + 2);  // the system knows "access denied"
  EXPECT_EQ(text.substr(head.size(), 2), u": ");
  EXPECT_NE(text.back(), u'\n');
  EXPECT_NE(text.back(), u'\r');
  EXPECT_EQ(format_win32_error(u"Op", 4294967295u).substr(0, 22), u"Op failed (4294967295)");
}

TEST(GuidToken, PrefixAndBracedUpperCaseGuid) {
  std::set<std::u16string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::u16string token = make_guid_token(u"session");
    ASSERT_EQ(token.size(), 8u + 38u);
    EXPECT_EQ(token.substr(0, 9), u"session-{");
    EXPECT_EQ(token.back(), u'}');
    for (size_t k : {17u, 22u, 27u, 32u}) EXPECT_EQ(token[k], u'-') << k;
    EXPECT_EQ(token.find_first_not_of(u"session-{}0123456789ABCDEF"), std::u16string::npos);
    seen.insert(token);
  }
  EXPECT_EQ(seen.size(), 50u);
}

}  // namespace
}  // namespace pelmora77

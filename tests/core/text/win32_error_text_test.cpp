// Error messages made with the operating system's help.
#include "core/text/win32_error_text.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pelmora77

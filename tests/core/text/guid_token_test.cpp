#include "core/text/guid_token.h"

#include <gtest/gtest.h>

#include <set>

namespace pelmora77 {
namespace {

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

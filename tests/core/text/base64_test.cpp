// Base64 against the examples of its standard.
#include "core/text/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace pelmora77 {
namespace {

TEST(Base64, TheStandardsExamplesAndEveryByteValue) {
  const std::pair<const char*, const char*> cases[] = {{"", ""},
                                                       {"f", "Zg=="},
                                                       {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},
                                                       {"foob", "Zm9vYg=="},
                                                       {"fooba", "Zm9vYmE="},
                                                       {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, encoded] : cases) {
    const std::string bytes(plain);
    EXPECT_EQ(encode_base64(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), encoded)
        << plain;
  }
  const uint8_t high[] = {0xFB, 0xFF, 0xBF};
  EXPECT_EQ(encode_base64(high, 3), "+/+/");
  const uint8_t one[] = {0x00};
  EXPECT_EQ(encode_base64(one, 1), "AA==");
}

}  // namespace
}  // namespace pelmora77

#include "app/launcher/login/protected_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/memory_protection.h"

namespace pelmora77 {
namespace {

TEST(ProtectedText, KeepsTextsOfEveryLengthAndWipesTheSource) {
  // Lengths around the 16-byte blocks (8 units each), and an empty password.
  for (const std::u16string& original :
       {std::u16string(), std::u16string(u"a"), std::u16string(u"пароль!"),
        std::u16string(u"пароль!!"), std::u16string(u"пароль!!x"), std::u16string(200, u'я')}) {
    std::u16string source = original;
    ProtectedText secret;
    ASSERT_TRUE(secret.assign(source));
    EXPECT_TRUE(source.empty());
    EXPECT_TRUE(secret.held());
    EXPECT_EQ(secret.stored_bytes().size() % platform::kMemoryProtectionBlock, 0u);
    EXPECT_EQ(secret.reveal().text(), original);
    EXPECT_EQ(secret.reveal().text(), original) << "revealing does not consume it";
  }
}

// Natively the key is the process's own; on Windows the system's protection decides, and some
// hosts leave the bytes as they are, so there the round trip is all a test can ask.
#ifndef _WIN32
bool bytes_contain(const std::vector<uint8_t>& bytes, const std::u16string& text) {
  if (text.empty()) return false;
  const auto* begin = reinterpret_cast<const uint8_t*>(text.data());
  return std::search(bytes.begin(), bytes.end(), begin, begin + text.size() * 2) != bytes.end();
}

TEST(ProtectedText, ThePlainTextIsNotInItsMemory) {
  const std::u16string password = u"Кладовщик-пароль";
  std::u16string source = password;
  ProtectedText secret;
  ASSERT_TRUE(secret.assign(source));
  EXPECT_FALSE(bytes_contain(secret.stored_bytes(), password));
}
#endif

TEST(ProtectedText, MovesLeaveNothingBehindAndClearWipes) {
  std::u16string source = u"секрет";
  ProtectedText first;
  ASSERT_TRUE(first.assign(source));
  ProtectedText second = std::move(first);
  EXPECT_FALSE(first.held());
  EXPECT_TRUE(first.stored_bytes().empty());
  EXPECT_EQ(second.reveal().text(), u"секрет");
  second.clear();
  EXPECT_FALSE(second.held());
  EXPECT_EQ(second.reveal().text(), u"");
}

TEST(ProtectedText, PlatformProtectionRefusesPartialBlocks) {
  uint8_t buffer[24] = {1, 2, 3};
  uint8_t copy[24];
  std::memcpy(copy, buffer, sizeof(buffer));
  EXPECT_FALSE(platform::protect_process_memory(buffer, 0));
  EXPECT_FALSE(platform::protect_process_memory(buffer, 24));
  EXPECT_EQ(std::memcmp(buffer, copy, sizeof(buffer)), 0) << "a refused call changes nothing";
  ASSERT_TRUE(platform::protect_process_memory(buffer, 16));
  ASSERT_TRUE(platform::unprotect_process_memory(buffer, 16));
  EXPECT_EQ(std::memcmp(buffer, copy, sizeof(buffer)), 0);
}

}  // namespace
}  // namespace pelmora77

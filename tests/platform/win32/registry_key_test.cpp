#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/registry_key.h"

namespace pelmora77 {
namespace {

TEST(RegistryKey, CreatesAndReportsFailures) {
  HKEY key = nullptr;
  std::wstring error;
  ASSERT_TRUE(platform::create_registry_key(
      HKEY_CURRENT_USER, L"Software\\Pelmora77\\Test\\RegistryKey", KEY_SET_VALUE, &key, error));
  RegCloseKey(key);
  RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Pelmora77\\Test\\RegistryKey");
  key = nullptr;
  EXPECT_FALSE(platform::create_registry_key(reinterpret_cast<HKEY>(static_cast<INT_PTR>(0x12345)),
                                             L"x", KEY_SET_VALUE, &key, error));
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(error.rfind(L"RegCreateKeyExW failed (6)", 0), 0u)
      << std::string(error.begin(), error.end());
}

}  // namespace
}  // namespace pelmora77

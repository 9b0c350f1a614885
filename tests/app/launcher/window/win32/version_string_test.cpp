#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/launcher/window/win32/version_string.h"

namespace pelmora77 {
namespace {

// One node of a version resource: header, key, value and children, each part 32-bit aligned.
std::string version_node(const std::wstring& key, const std::string& value, WORD value_length,
                         WORD type, const std::string& children) {
  std::string node(6, '\0');
  node.append(reinterpret_cast<const char*>(key.c_str()), (key.size() + 1) * sizeof(wchar_t));
  while (node.size() % 4 != 0) node.push_back('\0');
  node += value;
  while (node.size() % 4 != 0) node.push_back('\0');
  node += children;
  const WORD header[3] = {static_cast<WORD>(node.size()), value_length, type};
  node.replace(0, 6, reinterpret_cast<const char*>(header), 6);
  return node;
}

std::string version_block(const std::wstring& table, const std::wstring& name,
                          const std::wstring& text) {
  const std::string value(reinterpret_cast<const char*>(text.c_str()),
                          (text.size() + 1) * sizeof(wchar_t));
  const std::string string_node =
      version_node(name, value, static_cast<WORD>(text.size() + 1), 1, "");
  const std::string string_table = version_node(table, "", 0, 1, string_node);
  const std::string file_info = version_node(L"StringFileInfo", "", 0, 1, string_table);
  VS_FIXEDFILEINFO fixed{};
  fixed.dwSignature = 0xFEEF04BD;
  fixed.dwStrucVersion = 0x00010000;
  const std::string fixed_bytes(reinterpret_cast<const char*>(&fixed), sizeof(fixed));
  std::string block = version_node(L"VS_VERSION_INFO", fixed_bytes, sizeof(fixed), 0, file_info);
  block.resize(block.size() * 3);  // room the system may use beside the block
  return block;
}

TEST(VersionString, ComparesTheRussianStringTableExactly) {
  EXPECT_FALSE(version_string_equals(nullptr, L"ProductName", L"Pelmora"));
  const std::string block = version_block(L"041904B0", L"ProductName", L"Pelmora Библиотека");
  EXPECT_TRUE(version_string_equals(block.data(), L"ProductName", L"Pelmora Библиотека"));
  EXPECT_FALSE(version_string_equals(block.data(), L"ProductName", L"pelmora Библиотека"));
  EXPECT_FALSE(version_string_equals(block.data(), L"ProductName", L"Pelmora"));
  EXPECT_FALSE(version_string_equals(block.data(), L"FileVersion", L"Pelmora Библиотека"));
  const std::string english = version_block(L"040904B0", L"ProductName", L"Pelmora Библиотека");
  EXPECT_FALSE(version_string_equals(english.data(), L"ProductName", L"Pelmora Библиотека"));
}

}  // namespace
}  // namespace pelmora77

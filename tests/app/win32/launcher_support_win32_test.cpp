// The shared control-colour answer, registry key creation errors and version strings.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/launcher/win32/control_colours.h"
#include "app/launcher/win32/version_string.h"
#include "app/presentation/win32/window_factory.h"
#include "platform/win32/registry_key.h"

namespace pelmora77 {
namespace {

TEST(ControlColours, AnswersByMessageAndControl) {
  HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  HWND muted = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMutedTextControlId)),
                               nullptr, nullptr);
  HWND accent = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD, 0, 0, 10, 10, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kAccentTextControlId)),
                                nullptr, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  const WPARAM w = reinterpret_cast<WPARAM>(dc);

  EXPECT_FALSE(paint_control_background(WM_CTLCOLORSTATIC, 0, 0).second) << "no device context";
  EXPECT_FALSE(paint_control_background(WM_CTLCOLORSCROLLBAR, w, 0).second);
  EXPECT_FALSE(paint_control_background(WM_CTLCOLORDLG, w, 0).second);

  auto [edit_brush, edit_handled] = paint_control_background(WM_CTLCOLOREDIT, w, 0);
  EXPECT_TRUE(edit_handled);
  EXPECT_EQ(reinterpret_cast<HBRUSH>(edit_brush), white_background_brush());
  EXPECT_EQ(GetTextColor(dc), kNormalTextColour);

  const struct {
    UINT message;
    HWND control;
    COLORREF text;
  } cases[] = {
      {WM_CTLCOLORSTATIC, muted, RGB(120, 126, 134)},
      {WM_CTLCOLORBTN, accent, RGB(37, 99, 235)},
      {WM_CTLCOLORSTATIC, parent, kNormalTextColour},
  };
  for (const auto& c : cases) {
    auto [brush, handled] =
        paint_control_background(c.message, w, reinterpret_cast<LPARAM>(c.control));
    EXPECT_TRUE(handled);
    EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), presentation::interface_style_background_brush());
    EXPECT_EQ(GetTextColor(dc), c.text);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  }
  EXPECT_EQ(paint_control_background(WM_ERASEBKGND, w, 0).first, 1);
  DeleteDC(dc);
  DestroyWindow(parent);
}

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

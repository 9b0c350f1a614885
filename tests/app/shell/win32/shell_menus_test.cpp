// The shell's menus as windows menus: the demo interface's menu bar with the runtime's menus and
// the ids of its commands, the settings popup with its radio and check marks, and menu pictures
// cut from a picture strip (white transparent, off-white opaque, a strip too narrow for a cell).
#include "app/shell/win32/shell_menus.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/startup/interface_layout_loading.h"
#include "tests/app/startup/demo_session_fixture.h"
#include "tests/support/temp_dir.h"

namespace pelmora77 {
namespace {

using test::DemoSession;
using test::utf8_text;

std::vector<std::string> texts(HMENU menu) {
  std::vector<std::string> values;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    values.push_back(utf8_text(menu_item_text(menu, static_cast<UINT>(i))));
  }
  return values;
}

UINT state_of(HMENU menu, UINT position) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_STATE | MIIM_FTYPE | MIIM_ID;
  EXPECT_TRUE(GetMenuItemInfoW(menu, position, TRUE, &info));
  return info.fState | info.fType;
}

TEST(ShellMenus, TheDemoMenuBar) {
  DemoSession session;
  std::u16string error;
  ASSERT_TRUE(load_user_interface_layout(session.state, &error)) << utf8_text(error);
  HMENU bar = build_menu_bar(session.state);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(texts(bar), (std::vector<std::string>{"Файл", "Операции", "Справочники", "Документы",
                                                  "Отчеты", "Настройка", "Окна", "Помощь"}));
  HMENU file = GetSubMenu(bar, 0);
  EXPECT_EQ(GetMenuItemID(file, 0), 1210u);
  EXPECT_TRUE(state_of(file, 1) & MFT_SEPARATOR);
  EXPECT_EQ(GetMenuItemID(file, 2), 1201u);
  HMENU operations = GetSubMenu(bar, 1);
  EXPECT_TRUE(state_of(operations, 0) & MFS_GRAYED);
  EXPECT_EQ(GetMenuItemID(operations, 2), 45027u);
  HMENU catalogs = GetSubMenu(bar, 2);
  EXPECT_EQ(texts(catalogs), (std::vector<std::string>{"Товары", "Контрагенты", "Склады"}));
  EXPECT_EQ(GetMenuItemID(catalogs, 0), 30000u);
  EXPECT_TRUE(state_of(catalogs, 0) & MFS_GRAYED);  // list forms do not open yet
  DestroyMenu(bar);
}

TEST(ShellMenus, SettingsPopupMarks) {
  DemoSession session;
  session.state.interface_style = 1;
  HMENU settings = build_settings_menu(session.state, true, false, false, false);
  ASSERT_NE(settings, nullptr);
  // "Проверять соответствие ..." is checked, "Включить контроль бизнес-кода" is not.
  EXPECT_EQ(GetMenuItemID(settings, 6), 45007u);
  EXPECT_TRUE(state_of(settings, 6) & MFS_CHECKED);
  EXPECT_FALSE(state_of(settings, 7) & MFS_CHECKED);
  HMENU style = GetSubMenu(settings, 10);
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(GetMenuItemID(style, 1), 45011u);
  EXPECT_TRUE(state_of(style, 1) & MFS_CHECKED);
  EXPECT_TRUE(state_of(style, 1) & MFT_RADIOCHECK);
  DestroyMenu(settings);

  HMENU compact = build_settings_menu(session.state, false, false, true, true);
  EXPECT_EQ(GetMenuItemCount(compact), 5);
  EXPECT_EQ(GetMenuItemID(compact, 2), 45028u);
  EXPECT_TRUE(state_of(compact, 2) & MFS_CHECKED);
  DestroyMenu(compact);
}

// A 24-bit bottom-up BMP whose pixel (x, y) (from the top) is colour(x, y) as 0xRRGGBB.
std::string bitmap_file(int width, int height, uint32_t (*colour)(int, int)) {
  const int row = (width * 3 + 3) / 4 * 4;
  const uint32_t data = static_cast<uint32_t>(row * height);
  std::string bytes;
  const auto u16 = [&bytes](uint16_t v) { bytes.append({char(v & 0xFF), char(v >> 8)}); };
  const auto u32 = [&bytes](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
  };
  bytes += "BM";
  u32(14 + 40 + data);
  u32(0);
  u32(14 + 40);
  u32(40);
  u32(static_cast<uint32_t>(width));
  u32(static_cast<uint32_t>(height));
  u16(1);
  u16(24);
  u32(0);
  u32(data);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  for (int y = height - 1; y >= 0; --y) {
    std::string line;
    for (int x = 0; x < width; ++x) {
      const uint32_t c = colour(x, y);
      line.append({char(c & 0xFF), char((c >> 8) & 0xFF), char((c >> 16) & 0xFF)});
    }
    line.resize(static_cast<size_t>(row), '\0');
    bytes += line;
  }
  return bytes;
}

uint32_t pixel_of(HBITMAP bitmap, int x, int y) {
  DIBSECTION section{};
  EXPECT_NE(GetObjectW(bitmap, sizeof(section), &section), 0);
  return static_cast<const uint32_t*>(section.dsBm.bmBits)[y * 16 + x];
}

TEST(ShellMenus, PicturesFromThePanelStrip) {
  DemoSession session;
  ASSERT_TRUE(load_user_interface_layout(session.state, nullptr));
  test::write_file(session.src() / std::filesystem::path(u"Интерфейсы/Общий/Панели.bmp"),
                   bitmap_file(32, 16, [](int x, int y) -> uint32_t {
                     if (x == 16 && y == 0) return 0xFFFFFF;
                     if (x == 17 && y == 0) return 0xFEFFFF;
                     return x < 16 ? 0x0000FF : 0x00FF00;
                   }));
  session.state.user_layout.layout.icon_commands = {
      u"Справочник.Товары.Открыть", u"Справочник.Склады.Открыть", u"Справочник.Товары.Открыть"};
  load_panel_pictures(session.state);
  ASSERT_NE(session.state.panel_pictures.strip, nullptr);
  HBITMAP goods = menu_item_picture(session.state, u"Справочник.Товары.Открыть");
  ASSERT_NE(goods, nullptr);
  EXPECT_EQ(pixel_of(goods, 3, 3), 0xFF0000FFu);
  HBITMAP stores = menu_item_picture(session.state, u"Справочник.Склады.Открыть");
  ASSERT_NE(stores, nullptr);
  EXPECT_EQ(pixel_of(stores, 0, 0), 0u);           // white is transparent
  EXPECT_EQ(pixel_of(stores, 1, 0), 0xFFFEFFFFu);  // off-white stays
  EXPECT_EQ(pixel_of(stores, 5, 5), 0xFF00FF00u);
  EXPECT_EQ(menu_item_picture(session.state, u"Отчет.Остатки.Открыть"), nullptr);
  EXPECT_EQ(session.state.panel_pictures.bitmaps.size(), 2u);

  // The menus show the pictures of their commands.
  HMENU bar = build_menu_bar(session.state);
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_BITMAP;
  ASSERT_TRUE(GetMenuItemInfoW(GetSubMenu(bar, 2), 0, TRUE, &info));
  EXPECT_NE(info.hbmpItem, nullptr);
  DestroyMenu(bar);

  // A strip too narrow for the second cell gives that command no picture.
  test::write_file(session.src() / std::filesystem::path(u"Интерфейсы/Общий/Панели.bmp"),
                   bitmap_file(16, 16, [](int, int) -> uint32_t { return 0x123456; }));
  load_panel_pictures(session.state);
  EXPECT_TRUE(session.state.panel_pictures.bitmaps.empty());
  EXPECT_NE(menu_item_picture(session.state, u"Справочник.Товары.Открыть"), nullptr);
  EXPECT_EQ(menu_item_picture(session.state, u"Справочник.Склады.Открыть"), nullptr);
  release_panel_pictures(session.state);
  EXPECT_EQ(session.state.panel_pictures.strip, nullptr);
}

}  // namespace
}  // namespace pelmora77

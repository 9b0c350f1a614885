// Windows menus of the runtime shell made from the menu plan, and the interface's menu pictures.
#include "app/shell/win32/shell_menus.h"

#include <vector>

#include "app/launcher/state/operating_mode.h"
#include "app/launcher/state/user_registry.h"
#include "app/presentation/interface_language.h"

namespace pelmora77 {

namespace {

constexpr int kCell = 16;

const wchar_t* wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

void append_item(State& state, HMENU menu, const MenuItem& item) {
  if (item.type == MenuItem::Type::separator) {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    return;
  }
  if (item.type == MenuItem::Type::popup) {
    HMENU child = create_menu_from_plan(state, item.children, true);
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(child), wide(item.text));
    return;
  }
  UINT flags = MF_STRING;
  if (item.grayed) flags |= MF_GRAYED;
  if (item.checked) flags |= MF_CHECKED;
  AppendMenuW(menu, flags, static_cast<UINT_PTR>(item.id), wide(item.text));
  const UINT position = static_cast<UINT>(GetMenuItemCount(menu) - 1);
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  if (item.radio) {
    info.fMask = MIIM_FTYPE;
    info.fType = MFT_STRING | MFT_RADIOCHECK;
    SetMenuItemInfoW(menu, position, TRUE, &info);
  }
  if (item.picture_command.empty()) return;
  HBITMAP picture = menu_item_picture(state, item.picture_command);
  if (picture == nullptr) return;
  info.fMask = MIIM_BITMAP;
  info.hbmpItem = picture;
  SetMenuItemInfoW(menu, position, TRUE, &info);
}

std::u16string strip_path(const State& state) {
  std::u16string folder = state.user_layout.path;
  for (char16_t& unit : folder) {
    if (unit == u'/') unit = u'\\';
  }
  std::u16string root = src_root_folder(state);
  if (!root.empty() && root.back() != u'\\' && root.back() != u'/') root += u'\\';
  return root + folder + u"\\Панели.bmp";
}

}  // namespace

MenuEnvironment current_menu_environment() {
  MenuEnvironment environment;
  environment.operating_mode = read_operating_mode(user_registry());
  environment.interface_language = presentation::current_ui_language();
  return environment;
}

HMENU create_menu_from_plan(State& state, const MenuPlan& plan, bool popup) {
  HMENU menu = popup ? CreatePopupMenu() : CreateMenu();
  if (menu == nullptr) return nullptr;
  for (const MenuItem& item : plan) append_item(state, menu, item);
  return menu;
}

HMENU build_menu_bar(State& state) {
  load_panel_pictures(state);
  return create_menu_from_plan(state, plan_menu_bar(state, current_menu_environment()), false);
}

HMENU build_settings_menu(State& state, bool check_src_md, bool business_code_control,
                          bool extract_mxl_as_is, bool compact) {
  const MenuItem plan =
      build_settings_menu_plan(check_src_md, business_code_control, extract_mxl_as_is, compact,
                               state, current_menu_environment());
  return create_menu_from_plan(state, plan.children, true);
}

void release_panel_pictures(State& state) {
  PanelPictures& pictures = state.panel_pictures;
  for (void* bitmap : pictures.bitmaps) DeleteObject(static_cast<HBITMAP>(bitmap));
  pictures.bitmaps.clear();
  if (pictures.strip != nullptr) DeleteObject(static_cast<HBITMAP>(pictures.strip));
  pictures.strip = nullptr;
  pictures.cells.clear();
}

void load_panel_pictures(State& state) {
  release_panel_pictures(state);
  if (!state.source_root_accepted || !state.user_layout.valid || state.user_layout.path.empty()) {
    return;
  }
  const std::u16string path = strip_path(state);
  HANDLE strip =
      LoadImageW(nullptr, wide(path), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
  if (strip == nullptr) return;
  state.panel_pictures.strip = strip;
  const auto& names = state.user_layout.layout.icon_commands;
  for (size_t i = 0; i < names.size(); ++i) {
    state.panel_pictures.cells.emplace(names[i], static_cast<uint32_t>(i));
  }
}

HBITMAP menu_item_picture(State& state, const std::u16string& command) {
  PanelPictures& pictures = state.panel_pictures;
  const auto found = pictures.cells.find(command);
  if (found == pictures.cells.end() || pictures.strip == nullptr) return nullptr;
  HBITMAP strip = static_cast<HBITMAP>(pictures.strip);
  BITMAP geometry{};
  if (GetObjectW(strip, sizeof(geometry), &geometry) == 0) return nullptr;
  const int64_t left = static_cast<int64_t>(found->second) * kCell;
  if (geometry.bmWidth < left + kCell || geometry.bmHeight <= 0) return nullptr;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = kCell;
  info.bmiHeader.biHeight = -kCell;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP cell = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (cell == nullptr || bits == nullptr) return nullptr;
  HDC source = CreateCompatibleDC(nullptr);
  HDC target = CreateCompatibleDC(nullptr);
  HGDIOBJ old_source = SelectObject(source, strip);
  HGDIOBJ old_target = SelectObject(target, cell);
  const int height = geometry.bmHeight < kCell ? geometry.bmHeight : kCell;
  BitBlt(target, 0, 0, kCell, height, source, static_cast<int>(left), 0, SRCCOPY);
  GdiFlush();
  SelectObject(source, old_source);
  SelectObject(target, old_target);
  DeleteDC(source);
  DeleteDC(target);

  uint32_t* pixels = static_cast<uint32_t*>(bits);
  for (int i = 0; i < kCell * kCell; ++i) {
    const uint32_t colour = pixels[i] & 0x00FFFFFFu;
    pixels[i] = colour == 0x00FFFFFFu ? 0u : colour | 0xFF000000u;
  }
  pictures.bitmaps.push_back(cell);
  return cell;
}

std::u16string menu_item_text(HMENU menu, UINT position) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_STRING;
  info.dwTypeData = nullptr;
  if (!GetMenuItemInfoW(menu, position, TRUE, &info)) return {};
  std::vector<wchar_t> text(info.cch + 1, L'\0');
  info.dwTypeData = text.data();
  info.cch = static_cast<UINT>(text.size());
  if (!GetMenuItemInfoW(menu, position, TRUE, &info)) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(text.data()));
}

std::vector<MenuItem> read_menu_items(HMENU menu) {
  std::vector<MenuItem> items;
  const int count = menu != nullptr ? GetMenuItemCount(menu) : 0;
  for (int position = 0; position < count; ++position) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU;
    MenuItem item;
    if (GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info)) {
      if (info.hSubMenu != nullptr) {
        item.type = MenuItem::Type::popup;
        item.children = read_menu_items(info.hSubMenu);
      } else if ((info.fType & MFT_SEPARATOR) != 0) {
        item.type = MenuItem::Type::separator;
      }
      item.id = static_cast<int32_t>(info.wID);
    }
    if (item.type != MenuItem::Type::separator)
      item.text = menu_item_text(menu, static_cast<UINT>(position));
    items.push_back(std::move(item));
  }
  return items;
}

void menu_to_value_list(module::RuntimeResponse& result, module::IRuntimeContext& context,
                        HMENU menu) {
  menu_to_value_list(result, context, read_menu_items(menu));
}

}  // namespace pelmora77

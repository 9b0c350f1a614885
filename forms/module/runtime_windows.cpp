// The runtime windows collection and the system caption.
#include "forms/module/runtime_windows.h"

#include <algorithm>

#include "core/text/text.h"
#include "core/value/runtime/runtime_responses.h"

namespace pelmora77::forms {

namespace {

using module::RuntimeResponse;
using module::RuntimeValue;

constexpr uint32_t kMenuItemReadMask = 0x1AF;
constexpr uint32_t kMenuItemStringMask = 0x40;
constexpr uint32_t kBorderStyle = 0x00800000;
constexpr uint32_t kPopupKeptBits = 0x39000000;
constexpr uint32_t kPopupStyle = 0x80880000;
constexpr std::string_view kCollectionContext = "runtime.windows";

enum class WindowsMember { get_menu, show_toolbars, show_status_bar, window_style, visible_menu };

std::optional<WindowsMember> find_windows_member(std::string_view member) {
  struct Entry {
    std::string_view russian;
    std::string_view english;
    WindowsMember member;
  };
  static const Entry entries[] = {
      {"ПолучитьМеню", "getmenu", WindowsMember::get_menu},
      {"ПоказыватьПанели", "showtoolbars", WindowsMember::show_toolbars},
      {"ПоказыватьСтрокуСостояния", "showstatusbar", WindowsMember::show_status_bar},
      {"СтильОкна", "windowsstyle", WindowsMember::window_style},
      {"ВидимостьМеню", "visiblemenu", WindowsMember::visible_menu},
  };
  const std::string folded = text::utf8_copy_or_empty(member);
  for (const Entry& entry : entries) {
    if (folded == text::utf8_copy_or_empty(entry.russian) || folded == entry.english)
      return entry.member;
  }
  return std::nullopt;
}

std::optional<int64_t> flag_argument(const RuntimeValue& value) {
  if (value.kind() == module::runtime_kind::integer) return value.integer();
  if (value.kind() == module::runtime_kind::boolean) return value.boolean() ? 1 : 0;
  return std::nullopt;
}

std::string collection_path(uint64_t session_number) {
  return "windows/" + std::to_string(session_number);
}

}  // namespace

RuntimeWindowsState::~RuntimeWindowsState() {
  for (const std::unique_ptr<HiddenMenuItem>& item : hidden_items) {
    if (item->hidden && item->item.submenu && owner && owner->is_menu(item->item.submenu))
      owner->destroy_menu(item->item.submenu);
  }
}

uint32_t runtime_window_style(uint32_t saved, uint32_t style) {
  if (style == 1) return saved & ~kBorderStyle;
  if (style == 2) return (saved & kPopupKeptBits) | kPopupStyle;
  return saved;
}

RuntimeResponse RuntimeWindowsState::call_runtime_windows_member(
    module::IRuntimeContext& context, const module::RuntimeRequest& request, ShellWindowPort* shell,
    uint64_t session_number) {
  if (request.kind == module::request_kind::create_object) {
    const std::string name = text::utf8_copy_or_empty(request.name);
    if (name != "windows" && name != text::utf8_copy_or_empty("Окна")) return RuntimeResponse();
    if (!request.arguments.empty())
      return module::make_error_response("runtime-windows-create-arity-mismatch");
    return module::make_value_response(
        RuntimeValue::from_text_with_context(kCollectionContext, collection_path(session_number)));
  }
  if (request.kind != module::request_kind::object_member || request.name != kCollectionContext)
    return RuntimeResponse();
  if (request.owner != collection_path(session_number))
    return module::make_error_response("runtime-object-scope-mismatch");
  if (!shell || !shell->exists())
    return module::make_error_response("runtime-windows-shell-unavailable");
  if (request.assigns)
    return module::make_error_response("runtime-windows-property-write-unsupported");
  const std::optional<WindowsMember> member = find_windows_member(request.member);
  if (!member) return module::make_error_response("runtime-windows-member-unsupported");
  owner = shell;
  const std::vector<RuntimeValue>& arguments = request.arguments;
  const RuntimeResponse done = module::make_value_response(RuntimeValue::from_integer(0));

  switch (*member) {
    case WindowsMember::get_menu:
      if (!arguments.empty()) return module::make_error_response("runtime-windows-arity-mismatch");
      if (!menu_value_list)
        return module::make_error_response("runtime-windows-menu-list-unavailable");
      return menu_value_list(context, shell->menu());
    case WindowsMember::show_toolbars:
    case WindowsMember::show_status_bar: {
      const std::optional<int64_t> flag =
          arguments.size() == 1 ? flag_argument(arguments[0]) : std::nullopt;
      if (!flag) return module::make_error_response("runtime-windows-flag-required");
      if (*member == WindowsMember::show_toolbars)
        shell->show_toolbars(*flag != 0);
      else
        shell->show_status_bar(*flag != 0);
      // The window lays out again even when it has no status bar.
      shell->relayout();
      return done;
    }
    case WindowsMember::window_style: {
      const std::optional<int64_t> style =
          arguments.size() == 2 ? flag_argument(arguments[1]) : std::nullopt;
      if (!style || *style < 0 || *style > 2)
        return module::make_error_response("runtime-windows-style-required");
      const RuntimeValue& target = arguments[0];
      const bool main_window =
          target.kind() == module::runtime_kind::none ||
          (target.kind() == module::runtime_kind::integer && target.integer() == 0);
      if (!main_window)
        return module::make_error_response("runtime-windows-form-target-unsupported");
      if (styled_window != shell->handle()) {
        styled_window = shell->handle();
        saved_style = shell->style();
      }
      shell->apply_style(runtime_window_style(saved_style, static_cast<uint32_t>(*style)));
      return done;
    }
    case WindowsMember::visible_menu:
      break;
  }

  const std::optional<int64_t> flag =
      arguments.size() == 2 && arguments[0].kind() == module::runtime_kind::text
          ? flag_argument(arguments[1])
          : std::nullopt;
  if (!flag) return module::make_error_response("runtime-windows-menu-arguments-invalid");
  const std::string_view wanted = arguments[0].text();
  const bool show = *flag != 0;

  for (const std::unique_ptr<HiddenMenuItem>& record : hidden_items) {
    if (!record->hidden || utf16_to_utf8(record->text) != wanted) continue;
    if (!show) return done;
    if (!shell->is_menu(record->menu))
      return module::make_error_response("runtime-windows-menu-replaced");
    int32_t index = record->position;
    for (const std::unique_ptr<HiddenMenuItem>& other : hidden_items) {
      if (other != record && other->hidden && other->menu == record->menu &&
          other->position < record->position)
        --index;
    }
    if (!shell->insert_menu_item(record->menu, index, record->item, record->text))
      return module::make_error_response("runtime-windows-menu-restore-failed");
    record->hidden = false;
    shell->draw_menu_bar();
    return done;
  }

  void* menu = shell->menu();
  if (!menu) return done;
  const int32_t count = shell->menu_item_count(menu);
  for (int32_t index = 0; index < count; ++index) {
    const std::optional<std::u16string> text = shell->menu_item_text(menu, index);
    if (!text || utf16_to_utf8(*text) != wanted) continue;
    if (show) return done;
    auto record = std::make_unique<HiddenMenuItem>();
    record->menu = menu;
    record->position = index;
    std::vector<int32_t> hidden_positions;
    for (const std::unique_ptr<HiddenMenuItem>& other : hidden_items) {
      if (other->hidden && other->menu == menu) hidden_positions.push_back(other->position);
    }
    std::sort(hidden_positions.begin(), hidden_positions.end());
    for (const int32_t position : hidden_positions) {
      if (position <= record->position) ++record->position;
    }
    std::optional<MenuItemState> item = shell->read_menu_item(menu, index);
    if (!item || !shell->remove_menu_item(menu, index))
      return module::make_error_response("runtime-windows-menu-hide-failed");
    record->item = *item;
    record->item.mask = kMenuItemReadMask | kMenuItemStringMask;
    record->text = *text;
    record->hidden = true;
    hidden_items.push_back(std::move(record));
    shell->draw_menu_bar();
    return done;
  }
  return done;
}

bool set_system_caption(std::u16string* system_caption, ShellWindowPort* window,
                        std::string_view caption, std::string& out) {
  if (!system_caption) return false;
  *system_caption = utf8_to_utf16(caption);
  if (window && window->exists() && !window->set_text(*system_caption)) return false;
  out = utf16_to_utf8(*system_caption);
  return true;
}

}  // namespace pelmora77::forms

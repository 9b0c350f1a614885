// The windows collection over a real window with a menu: a top-level item hidden and shown again
// at its place, and the frame style restored.
#include "forms/module/win32/win32_shell_window_port.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "core/value/runtime/runtime_responses.h"

namespace pelmora77::forms {
namespace {

struct PortTestContext : module::IRuntimeContext {
  void call(module::RuntimeResponse& response, const module::RuntimeRequest&) override {
    response = module::RuntimeResponse();
  }
};

std::wstring item_text(HMENU menu, int position) {
  wchar_t text[64] = {};
  GetMenuStringW(menu, static_cast<UINT>(position), text, 64, MF_BYPOSITION);
  return text;
}

TEST(Win32ShellWindowPort, MenuItemsAndStyleOfARealWindow) {
  HWND window = CreateWindowExW(0, L"STATIC", L"Оболочка", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  HMENU menu = CreateMenu();
  for (const wchar_t* text : {L"Файл", L"Правка", L"Отчеты"}) {
    HMENU popup = CreatePopupMenu();
    AppendMenuW(popup, MF_STRING, 100, L"Пункт");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), text);
  }
  SetMenu(window, menu);
  {
    const std::unique_ptr<ShellWindowPort> port = make_win32_shell_window_port(window, nullptr);
    RuntimeWindowsState state;
    PortTestContext context;
    auto member = [&](const char* name, std::vector<module::RuntimeValue> arguments) {
      module::RuntimeRequest request;
      request.kind = module::request_kind::object_member;
      request.name = "runtime.windows";
      request.owner = "windows/1";
      request.member = name;
      request.arguments = std::move(arguments);
      return state.call_runtime_windows_member(context, request, port.get(), 1);
    };
    const auto text = module::RuntimeValue::from_text("Правка");
    ASSERT_TRUE(member("ВидимостьМеню", {text, module::RuntimeValue::from_integer(0)}).ok);
    EXPECT_EQ(GetMenuItemCount(menu), 2);
    ASSERT_TRUE(member("ВидимостьМеню", {text, module::RuntimeValue::from_integer(1)}).ok);
    EXPECT_EQ(GetMenuItemCount(menu), 3);
    EXPECT_EQ(item_text(menu, 1), L"Правка");
    EXPECT_NE(GetSubMenu(menu, 1), nullptr);

    const LONG original = GetWindowLongW(window, GWL_STYLE);
    using module::RuntimeValue;
    EXPECT_TRUE(
        member("СтильОкна", {RuntimeValue::from_integer(0), RuntimeValue::from_integer(1)}).ok);
    EXPECT_TRUE(
        member("СтильОкна", {RuntimeValue::from_integer(0), RuntimeValue::from_integer(0)}).ok);
    EXPECT_EQ(GetWindowLongW(window, GWL_STYLE), original);
    EXPECT_TRUE(member("ПоказыватьСтрокуСостояния", {RuntimeValue::from_integer(1)}).ok);
  }
  DestroyWindow(window);
}

}  // namespace
}  // namespace pelmora77::forms

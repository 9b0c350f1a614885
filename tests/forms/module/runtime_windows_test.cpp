// The runtime windows collection over a stand-in shell window: creation and session scope, the
// refusals, the frame style saved once and restored, hiding and showing menu items at their home
// positions, and the system caption.
#include "forms/module/runtime_windows.h"

#include <gtest/gtest.h>

#include "core/value/runtime/runtime_responses.h"

namespace pelmora77::forms {
namespace {

using module::RuntimeRequest;
using module::RuntimeResponse;
using module::RuntimeValue;

struct NullContext : module::IRuntimeContext {
  void call(RuntimeResponse& response, const RuntimeRequest&) override {
    response = RuntimeResponse();
  }
};

class StandInShell : public ShellWindowPort {
 public:
  bool exists() const override { return alive; }
  void* handle() const override { return const_cast<StandInShell*>(this); }
  void show_toolbars(bool show) override { toolbars = show; }
  bool show_status_bar(bool show) override {
    if (has_status_bar) status_bar = show;
    return has_status_bar;
  }
  void relayout() override { ++relayouts; }
  uint32_t style() const override { return window_style; }
  void apply_style(uint32_t style) override { window_style = style; }
  bool set_text(std::u16string_view text) override {
    caption = std::u16string(text);
    return true;
  }
  void* menu() const override { return has_menu ? const_cast<int*>(&menu_tag) : nullptr; }
  bool is_menu(void* menu) const override { return menu == &menu_tag; }
  int32_t menu_item_count(void*) const override { return static_cast<int32_t>(items.size()); }
  std::optional<std::u16string> menu_item_text(void*, int32_t position) const override {
    return items.at(static_cast<size_t>(position));
  }
  std::optional<MenuItemState> read_menu_item(void*, int32_t position) const override {
    MenuItemState state;
    state.id = static_cast<uint32_t>(position);
    return state;
  }
  bool remove_menu_item(void*, int32_t position) override {
    items.erase(items.begin() + position);
    return true;
  }
  bool insert_menu_item(void*, int32_t position, const MenuItemState&,
                        std::u16string_view text) override {
    inserted_at.push_back(position);
    items.insert(items.begin() + position, std::u16string(text));
    return true;
  }
  void destroy_menu(void*) override {}
  void draw_menu_bar() override {}

  bool alive = true;
  bool toolbars = true;
  bool has_status_bar = true;
  bool status_bar = true;
  int relayouts = 0;
  uint32_t window_style = 0x10CF0000;
  std::u16string caption;
  bool has_menu = true;
  int menu_tag = 0;
  std::vector<std::u16string> items{u"Файл", u"Правка", u"Справочники", u"Документы", u"Отчеты"};
  std::vector<int32_t> inserted_at;
};

class RuntimeWindows : public ::testing::Test {
 protected:
  RuntimeResponse call(RuntimeRequest request, uint64_t session = 7) {
    return state.call_runtime_windows_member(context, request, &shell, session);
  }
  RuntimeResponse member(const char* name, std::vector<RuntimeValue> arguments,
                         std::string owner = "windows/7") {
    RuntimeRequest request;
    request.kind = module::request_kind::object_member;
    request.name = "runtime.windows";
    request.owner = std::move(owner);
    request.member = name;
    request.arguments = std::move(arguments);
    return call(request);
  }
  static RuntimeValue integer(int64_t value) { return RuntimeValue::from_integer(value); }
  static RuntimeValue text(const char* value) { return RuntimeValue::from_text(value); }

  NullContext context;
  StandInShell shell;
  RuntimeWindowsState state;
};

TEST_F(RuntimeWindows, CreationAnswersAHandleOfTheSession) {
  RuntimeRequest create;
  create.kind = module::request_kind::create_object;
  create.name = "ОКНА";
  const RuntimeResponse made = call(create);
  ASSERT_TRUE(made.ok);
  EXPECT_EQ(made.value.context(), "runtime.windows");
  EXPECT_EQ(made.value.text(), "windows/7");
  create.arguments = {integer(1)};
  EXPECT_EQ(call(create).code, "runtime-windows-create-arity-mismatch");
  create.name = "Окно";
  EXPECT_FALSE(call(create).handled);
  RuntimeRequest other;
  other.name = "Сообщить";
  EXPECT_FALSE(call(other).handled);
}

TEST_F(RuntimeWindows, Refusals) {
  EXPECT_EQ(member("ПоказыватьПанели", {integer(1)}, "windows/6").code,
            "runtime-object-scope-mismatch");
  EXPECT_EQ(member("Нет", {}).code, "runtime-windows-member-unsupported");
  EXPECT_EQ(member("ПоказыватьПанели", {text("1")}).code, "runtime-windows-flag-required");
  EXPECT_EQ(member("ПолучитьМеню", {integer(1)}).code, "runtime-windows-arity-mismatch");
  EXPECT_EQ(member("ВидимостьМеню", {integer(1), integer(1)}).code,
            "runtime-windows-menu-arguments-invalid");
  RuntimeRequest write;
  write.kind = module::request_kind::object_member;
  write.name = "runtime.windows";
  write.owner = "windows/7";
  write.member = "ПоказыватьПанели";
  write.assigns = true;
  write.arguments = {integer(0)};
  EXPECT_EQ(call(write).code, "runtime-windows-property-write-unsupported");
  shell.alive = false;
  EXPECT_EQ(member("ПоказыватьПанели", {integer(1)}).code, "runtime-windows-shell-unavailable");
}

TEST_F(RuntimeWindows, PanelsAndStatusBar) {
  EXPECT_TRUE(member("showtoolbars", {RuntimeValue::from_boolean(false)}).ok);
  EXPECT_FALSE(shell.toolbars);
  shell.has_status_bar = false;
  EXPECT_TRUE(member("ПоказыватьСтрокуСостояния", {integer(1)}).ok);
  EXPECT_EQ(shell.relayouts, 2) << "the window lays out again even without a status bar";
}

TEST_F(RuntimeWindows, StyleIsSavedOnceAndRestored) {
  const uint32_t original = shell.window_style;
  EXPECT_TRUE(member("СтильОкна", {integer(0), integer(2)}).ok);
  EXPECT_EQ(shell.window_style, (original & 0x39000000u) | 0x80880000u);
  EXPECT_TRUE(member("СтильОкна", {RuntimeValue(), integer(1)}).ok);
  EXPECT_EQ(shell.window_style, original & ~0x00800000u);
  EXPECT_TRUE(member("СтильОкна", {integer(0), integer(0)}).ok);
  EXPECT_EQ(shell.window_style, original);
  EXPECT_EQ(member("СтильОкна", {integer(1), integer(1)}).code,
            "runtime-windows-form-target-unsupported");
  EXPECT_EQ(member("СтильОкна", {integer(0), integer(3)}).code, "runtime-windows-style-required");
}

TEST_F(RuntimeWindows, MenuItemsComeBackAtTheirHomePositions) {
  ASSERT_TRUE(member("ВидимостьМеню", {text("Правка"), integer(0)}).ok);     // home 1
  ASSERT_TRUE(member("ВидимостьМеню", {text("Документы"), integer(0)}).ok);  // home 3
  EXPECT_EQ(shell.items, (std::vector<std::u16string>{u"Файл", u"Справочники", u"Отчеты"}));
  // Hiding a hidden item and showing a visible one change nothing.
  EXPECT_TRUE(member("ВидимостьМеню", {text("Правка"), integer(0)}).ok);
  EXPECT_TRUE(member("ВидимостьМеню", {text("Файл"), integer(1)}).ok);
  EXPECT_EQ(shell.items.size(), 3u);
  ASSERT_TRUE(member("ВидимостьМеню", {text("Документы"), integer(1)}).ok);
  ASSERT_TRUE(member("ВидимостьМеню", {text("Правка"), integer(1)}).ok);
  EXPECT_EQ(shell.inserted_at, (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(shell.items, (std::vector<std::u16string>{u"Файл", u"Правка", u"Справочники",
                                                      u"Документы", u"Отчеты"}));
}

TEST_F(RuntimeWindows, MenuListWaitsForValueLists) {
  EXPECT_EQ(member("ПолучитьМеню", {}).code, "runtime-windows-menu-list-unavailable");
  state.menu_value_list = [](module::IRuntimeContext&, void* menu) {
    return module::make_value_response(RuntimeValue::from_integer(menu != nullptr ? 1 : 0));
  };
  EXPECT_EQ(member("getmenu", {}).value.integer(), 1);
}

TEST(SystemCaption, StoresAndShows) {
  StandInShell shell;
  std::u16string caption;
  std::string out;
  EXPECT_TRUE(set_system_caption(&caption, &shell, "Склад", out));
  EXPECT_EQ(caption, u"Склад");
  EXPECT_EQ(shell.caption, u"Склад");
  EXPECT_EQ(out, "Склад");
  EXPECT_FALSE(set_system_caption(nullptr, &shell, "Другой", out));
  EXPECT_EQ(shell.caption, u"Склад");
}

}  // namespace
}  // namespace pelmora77::forms

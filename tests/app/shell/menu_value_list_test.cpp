// The language's value list of a menu: items in order, submenus nested (an empty one as an empty
// list), commands as their ids, separators as "-", and the two failures of the list's context.
#include "app/shell/menu_value_list.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace pelmora77 {
namespace {

using module::RuntimeRequest;
using module::RuntimeResponse;
using module::RuntimeValue;

// Value lists kept by handle: each entry is the value's text form and the presentation.
class FakeListContext : public module::IRuntimeContext {
 public:
  bool refuse_create_after_first = false;
  int refuse_add_at = -1;  // the n-th add (from 0) is refused
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> lists;

  void call(RuntimeResponse& response, const RuntimeRequest& request) override {
    response.handled = true;
    if (request.kind == module::request_kind::create_object) {
      if (request.name != "СписокЗначений" || (refuse_create_after_first && !lists.empty())) {
        response.ok = false;
        response.code = "create-refused";
        return;
      }
      const std::string handle = "list/" + std::to_string(lists.size() + 1);
      lists[handle];
      response.ok = true;
      response.value = RuntimeValue::from_text_with_context("СписокЗначений", handle);
      return;
    }
    if (request.kind != module::request_kind::object_member ||
        request.member != "ДобавитьЗначение" || request.arguments.size() != 2 ||
        adds_++ == refuse_add_at) {
      response.ok = false;
      response.code = "add-refused";
      return;
    }
    const RuntimeValue& value = request.arguments[0];
    std::string text;
    if (value.kind() == module::runtime_kind::integer) text = std::to_string(value.integer());
    if (value.kind() == module::runtime_kind::text) text = "'" + std::string(value.text()) + "'";
    if (value.kind() == module::runtime_kind::object) text = "@" + std::string(value.text());
    lists[request.owner].emplace_back(text, std::string(request.arguments[1].text()));
    response.ok = true;
  }

 private:
  int adds_ = 0;
};

MenuItem command(int32_t id, std::u16string text) {
  MenuItem item;
  item.id = id;
  item.text = std::move(text);
  return item;
}

MenuItem separator() {
  MenuItem item;
  item.type = MenuItem::Type::separator;
  return item;
}

MenuItem popup(std::u16string text, std::vector<MenuItem> children) {
  MenuItem item;
  item.type = MenuItem::Type::popup;
  item.text = std::move(text);
  item.children = std::move(children);
  return item;
}

const std::vector<MenuItem> kMenu = {
    command(45010, u"Открыть…"), separator(),
    popup(u"Сервис", {command(30001, u"Константы"), popup(u"Пусто", {})}),
    command(45019, u"Закрыть базу")};

TEST(MenuValueList, ItemsNestInOrderWithIdsSeparatorsAndTexts) {
  FakeListContext context;
  RuntimeResponse result;
  menu_to_value_list(result, context, kMenu);
  ASSERT_TRUE(result.ok) << result.code;
  EXPECT_EQ(result.value.text(), "list/1");
  using Entries = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(
      context.lists["list/1"],
      (Entries{
          {"45010", "Открыть…"}, {"'-'", "-"}, {"@list/2", "Сервис"}, {"45019", "Закрыть базу"}}));
  EXPECT_EQ(context.lists["list/2"], (Entries{{"30001", "Константы"}, {"@list/3", "Пусто"}}));
  EXPECT_TRUE(context.lists["list/3"].empty()) << "an empty submenu is an empty list";
}

TEST(MenuValueList, FailuresOfTheListContextAreTheResult) {
  {
    FakeListContext context;
    context.refuse_create_after_first = true;
    RuntimeResponse result;
    menu_to_value_list(result, context, kMenu);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, kMenuListUnavailable) << "the nested list's failure is the result";
  }
  {
    FakeListContext context;
    context.refuse_add_at = 1;
    RuntimeResponse result;
    menu_to_value_list(result, context, kMenu);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, kMenuListAddFailed);
  }
}

}  // namespace
}  // namespace pelmora77

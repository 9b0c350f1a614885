// Value lists: ids and handles, default presentations, editing members and the current position,
// membership, sorts, the separated-string form, saved lists, the choice dialogs and registration.
#include "runtime/collections/value_list_runtime.h"

#include <gtest/gtest.h>

#include "core/value/runtime/runtime_responses.h"
#include "runtime/registry/global_context.h"
#include "runtime/registry/linked_runtime_call.h"

namespace pelmora77::module {
namespace {

RuntimeValue list_text(std::string_view value) { return RuntimeValue::from_text(value); }
RuntimeValue list_int(int64_t value) { return RuntimeValue::from_integer(value); }

std::string shown_item(const RuntimeValue& value) {
  if (value.kind() == runtime_kind::integer) return std::to_string(value.integer());
  if (value.kind() == runtime_kind::boolean) return value.boolean() ? "true" : "false";
  if (value.kind() == runtime_kind::none) return "undefined";
  return std::string(value.text());
}

using ListMember = RuntimeResponse (ValueListRuntime::*)(const RuntimeRequest&);

struct ValueListFixture : ::testing::Test {
  ValueListFixture() : runtime("form:3", nullptr) {
    handle = runtime.create_object(RuntimeRequest()).value;
    id = std::string(handle.text());
  }
  RuntimeResponse call(ListMember member, std::vector<RuntimeValue> arguments = {}) {
    RuntimeRequest request;
    request.kind = request_kind::object_member;
    request.name = "value_list";
    request.owner = id;
    request.arguments = std::move(arguments);
    return (runtime.*member)(request);
  }
  std::string code(ListMember member, std::vector<RuntimeValue> arguments = {}) {
    const RuntimeResponse response = call(member, std::move(arguments));
    return response.ok ? "ok:" + shown_item(response.value) : response.code;
  }
  void add(std::initializer_list<const char*> values) {
    for (const char* value : values) call(&ValueListRuntime::add_value, {list_text(value)});
  }
  std::vector<ValueListItem>& items() { return runtime.storage()->lists.at(id); }
  std::string values() {
    std::string out;
    for (const ValueListItem& item : items())
      out += (out.empty() ? "" : " ") + shown_item(item.value);
    return out;
  }
  uint32_t current() { return runtime.storage()->current_positions[id]; }
  ValueListRuntime runtime;
  RuntimeValue handle;
  std::string id;
};

TEST_F(ValueListFixture, IdsHandlesAndDefaultPresentations) {
  EXPECT_EQ(id, "form:3/value-list/1");
  EXPECT_EQ(handle.context(), "value_list");
  EXPECT_EQ(handle.value_kind(), value::kind::value_list);
  ValueListRuntime other("b", runtime.storage());
  EXPECT_EQ(other.create_object(RuntimeRequest()).value.text(), "b/value-list/2");
  for (const auto& [value, expected] : std::vector<std::pair<RuntimeValue, std::string>>{
           {RuntimeValue::from_text_with_context("value_table", "t/1"), "<ссылка>"},
           {RuntimeValue::from_boolean(true), "1"},
           {list_int(-5), "-5"},
           {RuntimeValue(), ""},
           {list_text("abc"), "abc"}})
    EXPECT_EQ(runtime.default_presentation(value), expected);
  std::vector<RuntimeValue> found;
  std::string error;
  EXPECT_FALSE(runtime.storage()->find_by_value(
      RuntimeValue::from_text_with_context("value_table", id), &found, &error));
  EXPECT_EQ(error, "value-list-required");
  // The subconto list procedure skips empty values.
  const RuntimeResponse made =
      runtime.create_from_arguments({list_text(""), list_int(0), list_text("x")});
  ASSERT_TRUE(made.ok);
  EXPECT_EQ(runtime.storage()->lists.at(std::string(made.value.text())).size(), 1u);
}

TEST_F(ValueListFixture, InsertSetAndRemoveKeepTheCurrentPosition) {
  add({"A", "B", "C", "D"});
  EXPECT_EQ(code(&ValueListRuntime::insert_value, {list_int(6), list_text("x")}),
            "value-list-index-out-of-range");
  EXPECT_EQ(code(&ValueListRuntime::insert_value,
                 {list_int(1), list_text("v"), RuntimeValue(), list_int(3)}),
            "ok:undefined");
  EXPECT_EQ(values(), "v v v A B C D");
  EXPECT_EQ(items()[0].presentation, "v");
  call(&ValueListRuntime::remove_value, {list_int(1), list_int(3)});
  items()[3].check_mark = true;
  EXPECT_EQ(code(&ValueListRuntime::set_value,
                 {list_int(4), list_text("z"), list_text("Z"), list_int(3)}),
            "ok:undefined");
  EXPECT_EQ(values(), "A B C z z z");
  EXPECT_TRUE(items()[3].check_mark);  // overwritten items keep their marks
  EXPECT_FALSE(items()[4].check_mark);
  call(&ValueListRuntime::remove_value, {list_int(4), list_int(3)});

  const struct {
    int64_t position, count;
    uint32_t current_before, current_after;
    std::string left;
  } removals[] = {
      {2, 2, 4, 2, "A D"}, {2, 2, 3, 2, "A D"}, {2, 2, 1, 1, "A D"}, {3, 2, 4, 2, "A B"}};
  for (const auto& r : removals) {
    items().clear();
    add({"A", "B", "C", "D"});
    runtime.storage()->current_positions[id] = r.current_before;
    EXPECT_TRUE(
        call(&ValueListRuntime::remove_value, {list_int(r.position), list_int(r.count)}).ok);
    EXPECT_EQ(values(), r.left);
    EXPECT_EQ(current(), r.current_after) << r.position << " " << r.current_before;
  }
  EXPECT_EQ(code(&ValueListRuntime::remove_value, {list_int(1), list_int(0)}),
            "value-list-repetition-count-invalid");
  EXPECT_EQ(code(&ValueListRuntime::remove_value, {list_int(2), list_int(2)}),
            "value-list-repetition-count-invalid");
}

TEST_F(ValueListFixture, MovingCarriesTheCurrentPositionAlong) {
  const struct {
    int64_t shift, position;
    std::string order;
    uint32_t current;
  } moves[] = {{2, 1, "B C A D", 1}, {-1, 2, "B A C D", 1}, {10, 2, "A C D B", 4}};
  for (const auto& m : moves) {
    items().clear();
    add({"A", "B", "C", "D"});
    runtime.storage()->current_positions[id] = 2;
    EXPECT_TRUE(call(&ValueListRuntime::move_value, {list_int(m.shift), list_int(m.position)}).ok);
    EXPECT_EQ(values(), m.order);
    EXPECT_EQ(current(), m.current);
  }
  const uint64_t revision = runtime.storage()->revision;
  call(&ValueListRuntime::move_value, {list_int(0), list_int(2)});
  EXPECT_EQ(runtime.storage()->revision, revision);
  EXPECT_EQ(code(&ValueListRuntime::move_value, {list_text("1"), list_int(2)}),
            "value-list-move-arguments-invalid");
}

TEST_F(ValueListFixture, CurrentItemMarksAndAccess) {
  EXPECT_EQ(code(&ValueListRuntime::current_item, {list_int(3)}), "ok:0");  // empty list: 0 written
  EXPECT_EQ(code(&ValueListRuntime::check, {list_int(0)}), "ok:0");
  add({"A", "B", "C"});
  call(&ValueListRuntime::current_item, {list_int(2)});
  EXPECT_EQ(code(&ValueListRuntime::current_item, {list_int(4)}), "value-list-index-out-of-range");
  EXPECT_EQ(code(&ValueListRuntime::current_item), "ok:2");
  EXPECT_EQ(code(&ValueListRuntime::check, {list_int(1), list_int(2)}), "value-list-mark-required");
  EXPECT_EQ(code(&ValueListRuntime::check, {list_int(1), RuntimeValue::from_boolean(true)}),
            "ok:0");
  EXPECT_EQ(code(&ValueListRuntime::check, {list_int(1), list_int(0)}), "ok:1");
  RuntimeResponse read = call(&ValueListRuntime::value_at, {list_int(0), RuntimeValue()});
  EXPECT_EQ(read.value.kind(), runtime_kind::none);
  EXPECT_EQ(read.out_arguments[1]->text(), "");
  EXPECT_EQ(read.optional_out_arguments, (std::vector<bool>{false, true}));
  EXPECT_EQ(code(&ValueListRuntime::get_by_caption, {list_text("b")}), "ok:undefined");
  call(&ValueListRuntime::set_by_caption, {list_text("итог"), list_int(5)});
  call(&ValueListRuntime::set_by_caption, {list_text("итог"), list_int(6)});
  EXPECT_EQ(code(&ValueListRuntime::get_by_caption, {list_text("итог")}), "ok:6");
  EXPECT_EQ(items().size(), 4u);
}

TEST_F(ValueListFixture, MembershipTriesEqualityThenTheGroupService) {
  add({"A", "B"});
  EXPECT_EQ(code(&ValueListRuntime::belongs, {list_text("a")}), "ok:0");
  EXPECT_EQ(code(&ValueListRuntime::belongs, {list_text("B")}), "ok:1");
  std::vector<std::string> asked;
  runtime.set_group_membership([&asked](const RuntimeValue& value, const RuntimeValue& group) {
    asked.push_back(shown_item(value) + "<" + shown_item(group));
    ValueListGroupMembership answer;
    answer.handled = true;
    answer.member = shown_item(group) == "B";
    return answer;
  });
  EXPECT_EQ(code(&ValueListRuntime::belongs, {list_text("x")}), "ok:1");
  EXPECT_EQ(asked, (std::vector<std::string>{"x<A", "x<B"}));
  runtime.set_group_membership([](const RuntimeValue&, const RuntimeValue&) {
    return ValueListGroupMembership{true, false, false, ""};
  });
  EXPECT_EQ(code(&ValueListRuntime::belongs, {list_text("x")}), "catalog-membership-failed");
}

TEST_F(ValueListFixture, SortsAreStableAndFailWithoutChange) {
  call(&ValueListRuntime::add_value, {list_text("b"), list_text("Zeta")});
  call(&ValueListRuntime::add_value, {list_int(2), list_text("ёж")});
  call(&ValueListRuntime::add_value, {list_text("a"), list_text("alpha")});
  call(&ValueListRuntime::add_value, {list_int(1), list_text("Zeta")});
  EXPECT_TRUE(call(&ValueListRuntime::sort).ok);
  EXPECT_EQ(values(), "1 2 a b");  // numbers first, then strings
  EXPECT_TRUE(call(&ValueListRuntime::sort_by_presentation).ok);
  EXPECT_EQ(values(), "1 b a 2");  // upper-case Latin, lower-case, then Cyrillic
  EXPECT_TRUE(call(&ValueListRuntime::sort_by_presentation, {list_int(1)}).ok);
  EXPECT_EQ(values(), "2 a 1 b");  // equal presentations keep their order
  call(&ValueListRuntime::add_value, {RuntimeValue::from_boolean(true)});
  const uint64_t revision = runtime.storage()->revision;
  EXPECT_EQ(code(&ValueListRuntime::sort), "value-list-sort-value-unsupported");
  EXPECT_EQ(runtime.storage()->revision, revision);
  EXPECT_EQ(code(&ValueListRuntime::sort, {list_text("1")}), "value-list-sort-direction-invalid");
  EXPECT_EQ(code(&ValueListRuntime::sort, {list_int(0), list_int(2)}),
            "value-list-document-chronology-invalid");
}

TEST(ValueListSeparated, ParsingTheSeparatedForm) {
  const struct {
    const char* source;
    std::string expected;  // values joined by "|", texts in brackets
  } cases[] = {
      {"", "[]"},
      {"  \t", "[]"},
      {"1,2,", "1|2|[]"},
      {"abc,def", "[]|[]"},
      {"1 2", "12"},
      {"007,1.50,-,.,1.2.3", "7|1.5|0|0|1.2"},
      {"12,\"a\"\"b\",1,\"\"", "12|[a\"b]|1|[]"},
      {"\"a\" ,b\",2", "[a\" ,b]|2"},
      {"10000000000000000", "1e+16"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const RuntimeValue& value : parse_separated_values(c.source)) {
      if (!joined.empty()) joined += "|";
      joined += value.kind() == runtime_kind::integer       ? std::to_string(value.integer())
                : value.value_kind() == value::kind::number ? std::string(value.text())
                                                            : "[" + std::string(value.text()) + "]";
    }
    EXPECT_EQ(joined, c.expected) << c.source;
  }
}

TEST_F(ValueListFixture, SeparatedStringsRoundTrip) {
  call(&ValueListRuntime::add_value, {list_int(12)});
  call(&ValueListRuntime::add_value, {list_text("a\"b")});
  call(&ValueListRuntime::add_value, {RuntimeValue::from_boolean(true)});
  call(&ValueListRuntime::add_value, {RuntimeValue()});
  EXPECT_EQ(code(&ValueListRuntime::to_separated_string), "ok:12,\"a\"\"b\",1,\"\"");
  runtime.storage()->current_positions[id] = 2;
  EXPECT_TRUE(
      call(&ValueListRuntime::from_separated_string, {list_text("12,\"a\"\"b\",1,\"\"")}).ok);
  EXPECT_EQ(values(), "12 a\"b 1 ");
  EXPECT_EQ(current(), 0u);
  call(&ValueListRuntime::from_separated_string, {list_text("10000000000000000")});
  EXPECT_EQ(code(&ValueListRuntime::to_separated_string), "value-list-separated-number-invalid");
  EXPECT_EQ(code(&ValueListRuntime::from_separated_string, {list_int(1)}),
            "value-list-separated-string-required");
}

TEST_F(ValueListFixture, SavedListsAndUnloads) {
  add({"A", "B"});
  items()[1].check_mark = true;
  SavedValue saved;
  std::string error;
  ASSERT_TRUE(runtime.save_list(handle, &saved, &error)) << error;
  RuntimeValue copy;
  ASSERT_TRUE(runtime.restore_saved_as_new(saved, &copy, &error)) << error;
  EXPECT_NE(copy.text(), handle.text());
  const std::vector<ValueListItem>& restored =
      runtime.storage()->lists.at(std::string(copy.text()));
  ASSERT_EQ(restored.size(), 2u);
  EXPECT_EQ(restored[1].presentation, "B");
  EXPECT_TRUE(restored[1].check_mark);

  call(&ValueListRuntime::add_value, {copy});
  error.clear();
  EXPECT_FALSE(runtime.save_list(handle, &saved, &error));
  EXPECT_EQ(error, "saved-value-nested-container-unsupported");
  EXPECT_EQ(saved.items.size(), 2u);
  EXPECT_EQ(code(&ValueListRuntime::unload, {RuntimeValue()}),
            "value-list-unload-value-unsupported");

  const uint64_t revision = runtime.storage()->revision;
  error.clear();
  ASSERT_TRUE(runtime.storage()->unload_values(copy, {list_int(1), list_int(2)}, &error)) << error;
  const std::vector<ValueListItem>& unloaded =
      runtime.storage()->lists.at(std::string(copy.text()));
  EXPECT_EQ(unloaded.size(), 2u);
  EXPECT_EQ(unloaded[0].presentation, "");
  EXPECT_EQ(runtime.storage()->revision, revision + 1);

  std::vector<ValueListItem> seen;
  uint64_t seen_revision = 0;
  bool changed = false;
  ASSERT_TRUE(runtime.read_items_if_changed(copy, false, 0, &seen, &seen_revision, &changed));
  EXPECT_TRUE(changed);
  ASSERT_TRUE(
      runtime.read_items_if_changed(copy, true, seen_revision, &seen, &seen_revision, &changed));
  EXPECT_FALSE(changed);
  EXPECT_TRUE(seen.empty());
}

TEST_F(ValueListFixture, UnloadRangesAndTargets) {
  add({"A", "B", "C"});
  RuntimeResponse made = call(&ValueListRuntime::unload, {RuntimeValue(), list_int(4)});
  ASSERT_TRUE(made.ok);
  EXPECT_TRUE(runtime.storage()->lists.at(std::string(made.out_arguments[0]->text())).empty());
  EXPECT_EQ(code(&ValueListRuntime::unload, {RuntimeValue(), list_int(0)}),
            "value-list-index-out-of-range");
  made = call(&ValueListRuntime::unload, {RuntimeValue(), list_int(2), list_int(9)});
  EXPECT_EQ(runtime.storage()->lists.at(std::string(made.out_arguments[0]->text())).size(), 2u);
  const RuntimeValue table = RuntimeValue::from_text_with_context("value_table", "t/1");
  EXPECT_EQ(code(&ValueListRuntime::unload, {table}), "value-list-unload-table-unavailable");
  std::vector<RuntimeValue> received;
  runtime.set_value_table_service(
      [&received](const RuntimeValue&, std::vector<RuntimeValue> values, std::string*) {
        received = std::move(values);
        return true;
      });
  EXPECT_TRUE(call(&ValueListRuntime::unload, {table, list_int(3)}).ok);
  EXPECT_EQ(received.size(), 1u);
  EXPECT_EQ(code(&ValueListRuntime::unload, {list_int(1)}), "value-list-unload-target-required");
}

TEST_F(ValueListFixture, ChoiceAndCheckDialogs) {
  add({"A", "B", "C"});
  EXPECT_EQ(code(&ValueListRuntime::choose_value), "selection-dialog-unavailable");
  SelectionDialogRequest seen;
  SelectionDialogResult answer{true, "ok", 1, 3, {false, true, false}};
  runtime.set_selection_dialog([&](const SelectionDialogRequest& request) {
    seen = request;
    return answer;
  });
  EXPECT_EQ(code(&ValueListRuntime::choose_value,
                 {RuntimeValue(), RuntimeValue(), RuntimeValue(), list_int(4294968)}),
            "value-list-choose-timeout-invalid");
  RuntimeResponse chosen =
      call(&ValueListRuntime::choose_value,
           {list_text("B"), list_text("T"), RuntimeValue(), list_int(0), list_int(2)});
  EXPECT_EQ(chosen.value.integer(), 1);
  EXPECT_EQ(chosen.out_arguments[0]->text(), "C");
  EXPECT_EQ(chosen.out_arguments[2]->integer(), 3);
  EXPECT_EQ(seen.initial_position, 2u);
  EXPECT_EQ(seen.mode, 2);
  EXPECT_EQ(seen.captions, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(current(), 3u);
  EXPECT_TRUE(call(&ValueListRuntime::check_values).ok);
  EXPECT_TRUE(items()[1].check_mark);
  EXPECT_FALSE(items()[0].check_mark);
  answer = {true, "ok", 1, 1, {true}};
  EXPECT_EQ(code(&ValueListRuntime::check_values), "selection-dialog-position-invalid");
  answer = {true, "ok", -1, 0, {}};
  EXPECT_EQ(code(&ValueListRuntime::choose_value), "ok:-1");
  runtime.storage()->current_positions[id] = 7;
  EXPECT_EQ(code(&ValueListRuntime::check_values), "value-list-check-values-position-invalid");
}

TEST(ValueListRegistration, EntriesSchemaAndDirectCalls) {
  ValueListRuntime runtime("r", nullptr);
  GlobalContext global;
  ASSERT_TRUE(register_value_list_object(runtime, global));
  EXPECT_FALSE(register_value_list_object(runtime, global));
  RuntimeMethodRegistry& registry = global.registry();
  EXPECT_NE(registry.find_member(2, "value_list", "GetListSize"), nullptr);
  EXPECT_NE(registry.find_member(2, "value_list", "КоличествоЗначений"), nullptr);
  EXPECT_NE(registry.find_member(0, "ValueList", "create_object"), nullptr);
  const RuntimeMethodRegistry::MethodEntry* size =
      registry.find_member(2, "value_list", "РазмерСписка");
  ASSERT_TRUE(size && size->direct_handler);
  DirectCallView view;
  EXPECT_EQ(size->direct_handler(view, LinkedDirectContext{}).code,
            "runtime-object-scope-mismatch");
  const RuntimeValue missing = RuntimeValue::from_text_with_context("value_list", "r/value-list/9");
  view.receiver = &missing;
  EXPECT_EQ(size->direct_handler(view, LinkedDirectContext{}).code,
            "runtime-object-scope-mismatch");
  EXPECT_EQ(registry.find_member(2, "value_list", "ВыбратьЗначение")->write_back,
            (std::vector<bool>{true, false, true}));
}

}  // namespace
}  // namespace pelmora77::module

// Linked calls and the rest of the registry: links of the twelve global functions and of the
// object members of the linked table, their refusals (another context, a disagreeing entry, a
// missing group), the write-back mask, component tables, merging and listings.
#include "runtime/registry/linked_runtime_call.h"

#include <gtest/gtest.h>

#include "core/value/runtime/runtime_responses.h"
#include "runtime/registry/global_context.h"

namespace pelmora77::module {
namespace {

RuntimeMethodRegistry::MethodEntry entry(int32_t kind, std::string owner, std::string member,
                                         uint32_t least, uint32_t most, int64_t answer) {
  RuntimeMethodRegistry::MethodEntry result;
  result.kind = kind;
  result.owner = std::move(owner);
  result.member = std::move(member);
  result.min_arguments = least;
  result.max_arguments = most;
  result.handler = [answer](const RuntimeRequest&) {
    return make_value_response(RuntimeValue::from_integer(answer));
  };
  result.direct_handler = [answer](const DirectCallView&, const LinkedDirectContext&) {
    return make_value_response(RuntimeValue::from_integer(answer + 100));
  };
  return result;
}

RegisteredCallDescriptor global_descriptor(uint32_t id, std::string name) {
  RegisteredCallDescriptor descriptor;
  descriptor.first_mode = 1;
  descriptor.second_mode = request_kind::global_name;
  descriptor.owner_kind = id;
  descriptor.member_id = id;
  descriptor.russian_name = name;
  descriptor.english_name = std::move(name);
  return descriptor;
}

RuntimeRequest global_call(std::string name, size_t arguments) {
  RuntimeRequest request;
  request.name = name;
  request.member = std::move(name);
  request.arguments.resize(arguments);
  return request;
}

TEST(LinkedRuntimeCall, GlobalFunctionsLinkOnceAndOnlyByTheirExactName) {
  GlobalContext context;
  ASSERT_TRUE(context.registry().add_method_entry(entry(1, "Строка", "Строка", 1, 1, 7)));
  RuntimeRequest request = global_call("Строка", 1);
  // Before sealing nothing links.
  EXPECT_FALSE(context.link_registered_call(global_descriptor(1, "Строка")));
  context.seal();
  const RegisteredCallDescriptor descriptor = global_descriptor(1, "Строка");
  RuntimeResponse response = context.call_registered(descriptor, request);
  EXPECT_TRUE(response.ok);
  EXPECT_EQ(response.value.integer(), 7);
  // The names are compared byte for byte here.
  EXPECT_FALSE(context.call_registered(descriptor, global_call("СТРОКА", 1)).handled);
  // The arity of the entry still answers on the request path.
  EXPECT_EQ(context.call_registered(descriptor, global_call("Строка", 2)).code, "arity-mismatch");

  const auto link = context.link_registered_call(descriptor);
  ASSERT_TRUE(link);
  int other_context = 0;
  EXPECT_FALSE(link->call(&other_context, request).handled);
  const RuntimeValue argument = RuntimeValue::from_integer(1);
  EXPECT_EQ(link->call_direct(&context, DirectCallView{nullptr, &argument, 1}).value.integer(),
            107);
  // A direct call outside the range falls back to the ordinary path.
  EXPECT_FALSE(link->call_direct(&context, DirectCallView{nullptr, nullptr, 0}).handled);
  EXPECT_FALSE(link->call_direct(&context, DirectCallView{nullptr, nullptr, 1}).handled);
  RuntimeValue bound;
  EXPECT_FALSE(link->bound_value(bound));
}

TEST(LinkedRuntimeCall, EntriesThatDisagreeWithTheTableAreNotLinked) {
  GlobalContext context;
  // "Окр" takes 1..3 in the table; "НоваяСтрока" of value tables changes state with 0..1.
  ASSERT_TRUE(context.registry().add_method_entry(entry(1, "Окр", "Окр", 1, 2, 1)));
  auto row = entry(2, "value_table", "НоваяСтрока", 0, 1, 2);
  row.changes_state = false;
  ASSERT_TRUE(context.registry().add_method_entry(row));
  auto total = entry(2, "value_table", "Итог", 1, 1, 3);
  ASSERT_TRUE(context.registry().add_method_entry(total));
  context.seal();
  EXPECT_FALSE(context.link_registered_call(global_descriptor(9, "Окр")));
  EXPECT_FALSE(context.call_registered(global_descriptor(9, "Окр"), global_call("Окр", 1)).handled);

  RegisteredCallDescriptor member;
  member.first_mode = 1;
  member.second_mode = request_kind::object_member;
  member.owner_kind = 4;
  member.member_id = 2;  // НоваяСтрока
  EXPECT_FALSE(context.registry().link_call(&context, member, context, nullptr));
  member.member_id = 6;  // Итог
  const auto link = context.registry().link_call(&context, member, context, nullptr);
  ASSERT_TRUE(link);
  const RuntimeValue table = RuntimeValue::from_text_with_context("value_table", "vt/1");
  const RuntimeValue list = RuntimeValue::from_text_with_context("value_list", "vl/1");
  const RuntimeValue column = RuntimeValue::from_text("Сумма");
  EXPECT_EQ(link->call_direct(&context, DirectCallView{&table, &column, 1}).value.integer(), 103);
  EXPECT_FALSE(link->call_direct(&context, DirectCallView{&list, &column, 1}).handled);
  EXPECT_FALSE(link->call_direct(&context, DirectCallView{nullptr, &column, 1}).handled);
}

TEST(LinkedRuntimeCall, AMissingGroupIsSettledWhenLinking) {
  GlobalContext context;
  auto length = entry(1, "СтрДлина", "СтрДлина", 1, 1, 4);
  length.group = "language.core.v1";
  ASSERT_TRUE(context.registry().add_method_entry(length));
  context.seal();
  const auto link = context.link_registered_call(global_descriptor(2, "СтрДлина"));
  ASSERT_TRUE(link);
  const RuntimeValue argument = RuntimeValue::from_text("abc");
  EXPECT_EQ(link->call_direct(&context, DirectCallView{nullptr, &argument, 1}).code,
            "capability-unavailable");
  EXPECT_EQ(link->call(&context, global_call("СтрДлина", 1)).code, "capability-unavailable");
}

TEST(RuntimeMethodRegistry, WriteBackMaskMarksArgumentsInEveryHandledReply) {
  GlobalContext context;
  auto split = entry(1, "Разобрать", "Разобрать", 0, 6, 1);
  split.write_back = {false, true, false, false, false, false};
  ASSERT_TRUE(context.registry().add_method_entry(split));
  RuntimeRequest request = global_call("Разобрать", 2);
  request.arguments[1] = RuntimeValue::from_integer(5);
  const RuntimeResponse response = context.invoke(request);
  ASSERT_EQ(response.out_arguments.size(), 6u);
  EXPECT_FALSE(response.out_arguments[0]);
  ASSERT_TRUE(response.out_arguments[1]);
  EXPECT_EQ(response.out_arguments[1]->integer(), 5);
}

TEST(RuntimeMethodRegistry, ComponentTablesMergeAndListings) {
  GlobalContext context;
  RuntimeMethodRegistry& registry = context.registry();
  RuntimeMethodRegistry::ComponentAliasTable own{
      "V7PLUS.DLL", true, {{"AddIn.V7HttpReader", "v7plus.http"}}};
  ASSERT_TRUE(registry.add_alias_table(own));
  EXPECT_FALSE(registry.add_alias_table(own));
  EXPECT_FALSE(registry.is_external_component_ready("C:\\Bin\\v7plus.dll"));
  ASSERT_TRUE(registry.add_method_entry(entry(0, "AddIn.V7HttpReader", "create_object", 0, 0, 1)));
  ASSERT_TRUE(registry.add_method_entry(entry(2, "v7plus.http", "ПолучитьКакФайл", 2, 2, 2)));
  EXPECT_TRUE(registry.is_external_component_ready("C:\\Bin\\v7plus.dll"));
  EXPECT_TRUE(registry.is_external_component_ready("/opt/V7Plus.DLL"));
  EXPECT_FALSE(registry.is_external_component_ready("Skiff.dll"));

  RuntimeMethodRegistry side;
  ASSERT_TRUE(side.add_method_entry(entry(1, "Новая", "Новая", 0, 0, 3)));
  ASSERT_TRUE(side.declare_member({1, "New", "New", "Новая", "Новая"}));
  RuntimeMethodRegistry colliding;
  ASSERT_TRUE(colliding.add_method_entry(entry(1, "Другая", "Другая", 0, 0, 4)));
  ASSERT_TRUE(colliding.add_method_entry(entry(2, "V7PLUS.HTTP", "получитькакфайл", 0, 0, 4)));
  EXPECT_FALSE(registry.merge(colliding));
  EXPECT_FALSE(registry.find_member(1, "Другая", "Другая"));
  ASSERT_TRUE(registry.merge(side));
  EXPECT_EQ(context.invoke(global_call("new", 0)).value.integer(), 3);

  const auto lines = registry.list_entries();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines.back().key.owner, "new");  // aliases come last, with their target's fields
  EXPECT_EQ(lines.back().owner, "Новая");
  const auto components = registry.describe_external_components();
  ASSERT_EQ(components.size(), 1u);
  EXPECT_TRUE(components[0].ready);
  ASSERT_EQ(components[0].objects.size(), 1u);
  ASSERT_EQ(components[0].objects[0].members.size(), 1u);
  EXPECT_EQ(components[0].objects[0].members[0].member, "ПолучитьКакФайл");
  context.seal();
  EXPECT_FALSE(registry.add_alias_table({"Skiff.dll", false, {{"AddIn.Skiff", "x"}}}));
}

}  // namespace
}  // namespace pelmora77::module

// Method registry and global context: keys folded for Latin and Russian letters, registration
// refusals, the dispatch envelope and constants.
#include "runtime/registry/runtime_method_registry.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/value/runtime/runtime_responses.h"
#include "runtime/registry/global_context.h"

namespace pelmora77::module {
namespace {

RuntimeMethodRegistry::MethodEntry entry(int32_t kind, std::string owner, std::string member,
                                         uint32_t min_arguments, uint32_t max_arguments,
                                         RuntimeMethodRegistry::Handler handler) {
  RuntimeMethodRegistry::MethodEntry result;
  result.kind = kind;
  result.owner = std::move(owner);
  result.member = std::move(member);
  result.min_arguments = min_arguments;
  result.max_arguments = max_arguments;
  result.handler = std::move(handler);
  return result;
}

RuntimeMethodRegistry::Handler answer(int64_t value) {
  return [value](const RuntimeRequest&) {
    return make_value_response(RuntimeValue::from_integer(value));
  };
}

RuntimeRequest call_of(std::string name, size_t arguments = 0) {
  RuntimeRequest request;
  request.name = name;
  request.member = std::move(name);
  request.arguments.resize(arguments);
  return request;
}

TEST(RuntimeMethodRegistry, FoldsLatinAndRussianLettersOnly) {
  GlobalContext context;
  ASSERT_TRUE(
      context.registry().add_method(entry(1, "ВыбратьФайл", "ВыбратьФайл", 0, 0, answer(1))));
  EXPECT_FALSE(
      context.registry().add_method(entry(1, "ВЫБРАТЬФАЙЛ", "выбратьфайл", 0, 0, answer(2))));
  const RuntimeResponse response = context.invoke(call_of("ВЫБРАТЬФАЙЛ"));
  EXPECT_TRUE(response.ok);
  EXPECT_EQ(response.value.integer(), 1);
  EXPECT_FALSE(context.registry().add_method(entry(1, "", "", 0, 0, answer(1))));
  EXPECT_FALSE(context.registry().add_method(entry(1, "\xff", "\xff", 0, 0, answer(1))));
  EXPECT_FALSE(context.registry().add_method(entry(1, "Пусто", "Пусто", 0, 0, nullptr)));
}

TEST(RuntimeMethodRegistry, EnvelopeCodes) {
  GlobalContext context;
  RuntimeMethodRegistry& registry = context.registry();
  ASSERT_TRUE(registry.add_method(entry(1, "Два", "Два", 2, 2, answer(2))));
  auto grouped = entry(1, "Группа", "Группа", 0, 0, answer(3));
  grouped.group = "value.kind.v1";
  ASSERT_TRUE(registry.add_method(std::move(grouped)));
  ASSERT_TRUE(registry.add_method(
      entry(1, "Пустой", "Пустой", 0, 0, [](const RuntimeRequest&) { return RuntimeResponse(); })));
  ASSERT_TRUE(registry.add_method(entry(
      1, "Бросает", "Бросает", 0, 0,
      [](const RuntimeRequest&) -> RuntimeResponse { throw std::runtime_error("сломано"); })));
  ASSERT_TRUE(registry.add_method(
      entry(1, "Молча", "Молча", 0, 0,
            [](const RuntimeRequest&) -> RuntimeResponse { throw std::runtime_error(""); })));
  struct Case {
    const char* name;
    size_t arguments;
    const char* code;
  };
  const Case cases[] = {{"Два", 1, "arity-mismatch"},
                        {"Два", 2, "ok"},
                        {"Группа", 0, "capability-unavailable"},
                        {"Пустой", 0, "runtime-method-invalid-response"},
                        {"Бросает", 0, "runtime-method-exception:сломано"},
                        {"Молча", 0, "runtime-method-exception"},
                        {"Неизвестный", 0, "runtime-context-unhandled"}};
  for (const Case& c : cases)
    EXPECT_EQ(context.invoke(call_of(c.name, c.arguments)).code, c.code) << c.name;
  EXPECT_TRUE(context.add_group("VALUE.KIND.V1"));
  EXPECT_EQ(context.invoke(call_of("Группа")).code, "ok");
}

TEST(RuntimeMethodRegistry, CatchAllServesMembersButNotCreation) {
  GlobalContext context;
  ASSERT_TRUE(context.registry().add_method(entry(1, "Свойство", "*", 0, 1, answer(7))));
  ASSERT_TRUE(context.registry().add_method(entry(0, "Тип", "*", 0, 1, answer(8))));
  RuntimeRequest assign;
  assign.name = "Свойство";
  assign.member = "__set";
  assign.arguments.push_back(RuntimeValue::from_integer(1));
  EXPECT_EQ(context.invoke(assign).value.integer(), 7);
  RuntimeRequest create;
  create.kind = request_kind::create_object;
  create.name = "Тип";
  EXPECT_FALSE(context.invoke(create).handled);
}

TEST(RuntimeMethodRegistry, AliasesGroupsAndSealing) {
  GlobalContext context;
  RuntimeMethodRegistry& registry = context.registry();
  ASSERT_TRUE(registry.add_method(entry(1, "НазначитьВид", "НазначитьВид", 0, 0, answer(1))));
  ASSERT_TRUE(registry.declare_member({1, "SetKind", "SetKind", "НазначитьВид", "НазначитьВид"}));
  EXPECT_FALSE(registry.declare_member({1, "Other", "Other", "SetKind", "SetKind"}));
  EXPECT_FALSE(registry.declare_member({1, "НазначитьВид", "НазначитьВид", "SetKind", "SetKind"}));
  EXPECT_EQ(context.invoke(call_of("setkind")).value.integer(), 1);

  auto schema = RuntimeMethodRegistry::make_group_schema({entry(2, "", "Размер", 0, 0, nullptr)});
  ASSERT_TRUE(schema);
  ASSERT_TRUE(registry.add_group_instance("список", schema, answer(5)));
  EXPECT_FALSE(registry.add_method(entry(2, "Список", "размер", 0, 0, answer(6))));
  RuntimeRequest member;
  member.kind = request_kind::object_member;
  member.name = "СПИСОК";
  member.member = "Размер";
  EXPECT_EQ(context.invoke(member).value.integer(), 5);
  EXPECT_EQ(registry.find_member(2, "список", "размер"),
            registry.find_member(2, "Список", "РАЗМЕР"));

  EXPECT_TRUE(context.add_constant("Пи", RuntimeValue::from_integer(3)));
  context.seal();
  EXPECT_FALSE(registry.add_method(entry(1, "Поздно", "Поздно", 0, 0, answer(1))));
  EXPECT_FALSE(context.add_constant("Е", RuntimeValue::from_integer(2)));
  EXPECT_TRUE(context.set_constant("пи", RuntimeValue::from_integer(4)));
  RuntimeRequest read;
  read.name = "ПИ";
  EXPECT_EQ(context.invoke(read).value.integer(), 4);
}

TEST(RuntimeMethodRegistry, CapabilityCodes) {
  for (const char* code :
       {"query-runtime-unavailable", "x-unsupported", "a-not-implemented",
        "runtime-context-unhandled", "table-writer-required", "file is missing", "value-missing"})
    EXPECT_TRUE(is_capability_error_code(code)) << code;
  for (const char* code : {"arity-mismatch", "missing-value", "ok"})
    EXPECT_FALSE(is_capability_error_code(code)) << code;
}

}  // namespace
}  // namespace pelmora77::module

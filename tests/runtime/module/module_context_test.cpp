// Module context: variables under folded names, snapshot scopes, the release of session objects
// that no variable holds any more, the predefined procedure context and object availability.
#include "runtime/module/module_context.h"
#include "runtime/collections/value_table_session_storage.h"

#include <gtest/gtest.h>

#include <set>

#include "core/value/runtime/runtime_responses.h"
#include "runtime/module/predefined_procedure_context.h"
#include "runtime/module/thread_markers.h"

namespace pelmora77::module {
namespace {

class CursorStorage : public ISessionObjectStorage {
 public:
  bool contains(std::string_view handle) const override {
    return live.count(std::string(handle)) != 0;
  }
  void release(std::string_view handle) override {
    live.erase(std::string(handle));
    released.push_back(std::string(handle));
  }
  std::set<std::string> live;
  std::vector<std::string> released;
};

RuntimeValue cursor(std::string_view handle) {
  return RuntimeValue::from_text_with_context("account_cursor", handle);
}

struct Fixture : ::testing::Test {
  Fixture() {
    session->account_cursor_storage = storage;
    storage->live = {"c1", "c2"};
  }
  std::shared_ptr<RuntimeSessionState> session = std::make_shared<RuntimeSessionState>();
  std::shared_ptr<CursorStorage> storage = std::make_shared<CursorStorage>();
};

using ModuleContextVariables = Fixture;

TEST_F(ModuleContextVariables, NamesAreFoldedAndInvalidNamesIgnored) {
  VariableMap variables;
  ModuleContextSetup setup;
  setup.scope_key = "форма";
  setup.variable_map = &variables;
  setup.session_state = session;
  ModuleContext context(std::move(setup));
  context.store_module_variable("СчЁТ", RuntimeValue::from_integer(1));
  ASSERT_NE(context.find_module_variable("счёт"), nullptr);
  EXPECT_EQ(variables.count("счёт"), 1u);
  EXPECT_TRUE(context.can_assign("СЧЁТ"));
  EXPECT_TRUE(context.enter_snapshot_scope());
  context.store_snapshot_value("\xff", RuntimeValue::from_integer(2));
  context.leave_snapshot_scope(true);
  EXPECT_EQ(variables.count(""), 0u);
}

TEST_F(ModuleContextVariables, CursorReleasedWhenNoVariableHoldsIt) {
  ModuleContextSetup first_setup;
  first_setup.scope_key = "a";
  first_setup.session_state = session;
  ModuleContext first(std::move(first_setup));
  ModuleContextSetup second_setup;
  second_setup.scope_key = "b";
  second_setup.session_state = session;
  ModuleContext second(std::move(second_setup));

  first.store_module_variable("К", cursor("c1"));
  first.store_module_variable("К", cursor("c1"));  // the same cursor again releases nothing
  second.store_module_variable("Другая", cursor("c1"));
  first.store_module_variable("К", RuntimeValue::from_integer(0));
  EXPECT_TRUE(storage->released.empty());  // the other module still holds it
  second.store_module_variable("Другая", RuntimeValue::from_integer(0));
  EXPECT_EQ(storage->released, std::vector<std::string>{"c1"});

  session->global_variables["глоб"] = cursor("c2");
  first.store_module_variable("К", cursor("c2"));
  first.store_module_variable("К", RuntimeValue());
  EXPECT_EQ(storage->released.size(), 1u);  // a global variable still refers to it
}

TEST_F(ModuleContextVariables, SnapshotScopes) {
  VariableMap variables{{"а", RuntimeValue::from_integer(1)}};
  ModuleContextSetup setup;
  setup.scope_key = "s";
  setup.variable_map = &variables;
  setup.session_state = session;
  ModuleContext context(std::move(setup));

  context.leave_snapshot_scope(true);  // without an enter: nothing
  ASSERT_TRUE(context.enter_snapshot_scope());
  ASSERT_TRUE(context.enter_snapshot_scope());
  context.store_module_variable("А", RuntimeValue::from_integer(2));
  context.store_module_variable("К", cursor("c1"));
  EXPECT_EQ(variables.at("а").integer(), 1);
  EXPECT_EQ(context.find_module_variable("а")->integer(), 2);
  context.leave_snapshot_scope(true);  // the inner leave only counts down
  EXPECT_EQ(variables.at("а").integer(), 1);
  context.leave_snapshot_scope(false);
  EXPECT_EQ(variables.at("а").integer(), 1);
  EXPECT_EQ(variables.count("к"), 0u);
  EXPECT_EQ(storage->released, std::vector<std::string>{"c1"});

  ASSERT_TRUE(context.enter_snapshot_scope());
  context.store_module_variable("А", RuntimeValue::from_integer(3));
  context.leave_snapshot_scope(true);
  EXPECT_EQ(variables.at("а").integer(), 3);

  RuntimeSessionState* saved = exported_method_session();
  exported_method_session() = session.get();
  EXPECT_FALSE(context.enter_snapshot_scope());
  exported_method_session() = saved;
}

TEST_F(ModuleContextVariables, CompositeNamesSurviveReplacement) {
  ModuleContextSetup setup;
  setup.scope_key = "n";
  setup.session_state = session;
  ModuleContext context(std::move(setup));
  context.assign_named_values("Строка", {{"Курсор", cursor("c1")}});
  context.replace_module_variables({});
  EXPECT_TRUE(storage->released.empty());
  context.assign_named_values("Строка", {});
  // The plain variable went with the replacement; the composite owner goes now.
  EXPECT_EQ(storage->released, std::vector<std::string>{"c1"});
}

TEST_F(ModuleContextVariables, GlobalVariablesAssignableOnlyWhenExportedInsideGlobalRun) {
  ModuleContextSetup setup;
  setup.scope_key = "g";
  setup.session_state = session;
  ModuleContext context(std::move(setup));
  session->global_variables["открытая"] = RuntimeValue();
  session->global_variables["скрытая"] = RuntimeValue();
  session->global_assignable_names.insert("открытая");
  EXPECT_TRUE(context.can_assign("Скрытая"));
  GlobalModuleExecutionGuard guard(session.get());
  EXPECT_TRUE(context.can_assign("Открытая"));
  EXPECT_FALSE(context.can_assign("Скрытая"));
  EXPECT_FALSE(context.can_assign("Нет"));
}

TEST(PredefinedProcedureContext, ReturnStatus) {
  ModuleContext module(ModuleContextSetup{});
  PredefinedProcedureContext context(module);
  auto status_call = [&context](const char* member, std::vector<RuntimeValue> arguments) {
    RuntimeRequest request;
    request.name = member;
    request.member = member;
    request.arguments = std::move(arguments);
    RuntimeResponse response;
    context.call(response, request);
    return response;
  };
  RuntimeResponse fresh = status_call("СтатусВозврата", {});
  EXPECT_TRUE(fresh.ok);
  EXPECT_EQ(fresh.value.integer(), 1);
  EXPECT_EQ(status_call("ReturnStatus", {RuntimeValue::from_integer(2)}).code,
            "return-status-value-invalid");
  EXPECT_EQ(status_call("ReturnStatus", {RuntimeValue::from_text("0")}).code,
            "return-status-value-invalid");
  EXPECT_EQ(context.return_status(), 1);
  EXPECT_EQ(
      status_call("ReturnStatus", {RuntimeValue::from_integer(0), RuntimeValue::from_integer(0)})
          .code,
      "return-status-arity-mismatch");
  EXPECT_FALSE(status_call("returnstatus", {RuntimeValue::from_integer(0)}).handled);

  PredefinedProcedureContext nested(context, context);
  RuntimeRequest request;
  request.name = request.member = "СтатусВозврата";
  request.arguments = {RuntimeValue::from_boolean(false)};
  RuntimeResponse response;
  nested.call(response, request);
  EXPECT_TRUE(response.ok);
  EXPECT_EQ(context.return_status(), 0);
}

TEST(PredefinedProcedureContext, MarksTheThreadWhileForwarding) {
  struct Probe : IRuntimeContext {
    void call(RuntimeResponse& response, const RuntimeRequest&) override {
      seen = current_procedure_context();
      response = make_value_response(RuntimeValue());
    }
    PredefinedProcedureContext* seen = nullptr;
  } probe;
  PredefinedProcedureContext context(probe);
  RuntimeRequest request;
  request.name = "Х";
  RuntimeResponse response;
  context.call(response, request);
  EXPECT_EQ(probe.seen, &context);
  EXPECT_EQ(current_procedure_context(), nullptr);
}

TEST_F(ModuleContextVariables, ObjectAvailability) {
  ModuleContextSetup setup;
  setup.scope_key = "av";
  setup.session_state = session;
  ModuleContext context(std::move(setup));
  EXPECT_TRUE(context.is_object_available(RuntimeValue::from_integer(5)));
  EXPECT_TRUE(context.is_object_available(cursor("c1")));
  EXPECT_FALSE(context.is_object_available(cursor("c9")));
  EXPECT_FALSE(context.is_object_available(
      RuntimeValue::from_text_with_context("БухгалтерскиеИтоги", "accounting-totals/1")));
  const RuntimeValue service =
      RuntimeValue::from_text_with_context("Сервис", "startup-optional-service");
  EXPECT_FALSE(context.is_object_available(service));
  session->starting = true;
  EXPECT_TRUE(context.is_object_available(service));
  EXPECT_TRUE(
      context.is_object_available(RuntimeValue::from_text_with_context("form.context", "av")));
  EXPECT_FALSE(
      context.is_object_available(RuntimeValue::from_text_with_context("form.context", "другая")));
}

TEST_F(ModuleContextVariables, HoldsOnlyItsOwnValueTables) {
  ModuleContextSetup mine_setup;
  mine_setup.scope_key = "мой";
  mine_setup.session_state = session;
  ModuleContext mine(std::move(mine_setup));
  ModuleContextSetup other_setup;
  other_setup.scope_key = "чужой";
  other_setup.session_state = session;
  ModuleContext other(std::move(other_setup));
  const RuntimeValue own = session->value_table_storage->create_table("мой").value;
  const RuntimeValue foreign = session->value_table_storage->create_table("чужой").value;
  EXPECT_TRUE(mine.holds_object(own));
  EXPECT_FALSE(mine.holds_object(foreign));
  EXPECT_TRUE(other.holds_object(foreign));
}

TEST(ModuleContextDispatch, UnhandledAndServiceRequests) {
  ModuleContext context(ModuleContextSetup{});
  RuntimeRequest nobody;
  nobody.name = "НиктоНеЗнает";
  nobody.member = "НиктоНеЗнает";
  RuntimeResponse response;
  context.call(response, nobody);
  EXPECT_FALSE(response.handled);
  EXPECT_EQ(response.code, "runtime-context-unhandled");

  RuntimeRequest outdated;
  outdated.kind = request_kind::create_object;
  outdated.name = "ADODB.Stream";
  context.call(response, outdated);
  EXPECT_EQ(response.code.substr(response.code.size() - std::string("ADODB.Stream").size()),
            "ADODB.Stream");
  outdated.name = "MSXML2.DOMDocument.6.0";
  context.call(response, outdated);
  // Allowed: goes on to the registry, whose DOM entry is known but not served yet.
  EXPECT_EQ(response.code, "capability-unavailable");

  RuntimeRequest wallpaper;
  wallpaper.kind = request_kind::object_member;
  wallpaper.name = "Сервис";
  wallpaper.owner = "startup-optional-service";
  wallpaper.member = "УстановитьОбои";
  context.call(response, wallpaper);
  EXPECT_FALSE(response.handled);
  ThreadMarkerScope<RuntimeSessionState*> starting(starting_global_session(),
                                                   context.session_state().get());
  context.call(response, wallpaper);
  EXPECT_TRUE(response.ok);
  EXPECT_EQ(response.code, "startup-optional-service-suppressed");
}

}  // namespace
}  // namespace pelmora77::module

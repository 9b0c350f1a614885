// The constants of the configuration through the global object "Константа": reads by name and
// through the object, periodic constants read on a date or as a periodic-constant object, the
// refused writes, and the failure codes of the members.
#include "runtime/module/constant_members.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/text/text.h"
#include "core/value/bridge/value_bridge.h"
#include "data/constants/constant_value_source.h"
#include "language/source/source_module_program.h"
#include "metadata/model/application_model.h"
#include "metadata/model/metadata_universe.h"
#include "runtime/module/module_context.h"
#include "runtime/system/runtime_session_state.h"

namespace pelmora77::module {
namespace {

// Answers every constant with a stored text; remembers the dates it was asked for.
class FakeConstantSource : public constant::IConstantValueSource {
 public:
  constant::ConstantReadResult read_constant(const application::ConstantDefinition& constant,
                                             const std::optional<std::u16string>& date) override {
    dates.push_back(date);
    constant::ConstantReadResult result;
    if (failing) return result;
    result.status = constant::ConstantReadStatus::text;
    result.text = constant.name == u"Название" ? u"ООО Тест" : u"20";
    return result;
  }
  constant::ConstantReadResult read_periodic_attribute(
      const application::MetadataParameter&, const value::Reference&, std::u16string,
      const std::optional<value::Reference>&) override {
    return {};
  }
  constant::HistoryReadResult read_history(const metadata::MetadataUniverse&,
                                           const constant::HistoryRequest&) override {
    return {};
  }
  void refresh_snapshot() override {}
  uint64_t snapshot_generation() override { return 0; }

  std::vector<std::optional<std::u16string>> dates;
  bool failing = false;
};

application::ApplicationModel constants_model() {
  application::ApplicationModel model;
  application::ConstantDefinition name;
  name.id = u"80";
  name.name = u"Название";
  name.type_code = u"S";
  name.length = 50;
  application::ConstantDefinition rate;
  rate.id = u"81";
  rate.name = u"Ставка";
  rate.type_code = u"N";
  rate.length = 5;
  rate.periodic = true;
  application::ConstantDefinition loose;
  loose.id = u"82";
  loose.name = u"Произвольная";
  model.constants = {name, rate, loose};
  model.constants_loaded = true;
  model.indexable = true;
  return model;
}

RuntimeValue date_value(std::u16string text) {
  value::V7Value date;
  date.kind = value::kind::date;
  date.date = std::move(text);
  RuntimeValue out;
  EXPECT_TRUE(value::retain_v7_value(date, &out));
  return out;
}

struct ConstantMembers : ::testing::Test {
  ConstantMembers() {
    session->constants_source = source;
    ModuleContextSetup setup;
    setup.scope_key = "form";
    setup.session_state = session;
    setup.universe = &universe;
    context = std::make_unique<ModuleContext>(std::move(setup));
  }
  RuntimeValue constant_object() {
    RuntimeRequest read;
    read.name = "Константа";
    RuntimeResponse response;
    context->call(response, read);
    EXPECT_TRUE(response.ok) << response.code;
    return response.value;
  }
  // A member of "Константа", written before the member (no receiver) or through the object.
  RuntimeResponse member(std::string name, std::vector<RuntimeValue> arguments,
                         bool through_object = false, bool assigns = false) {
    RuntimeRequest request;
    request.name = "Константа";
    if (through_object) {
      const RuntimeValue object = constant_object();
      request.kind = request_kind::object_member;
      request.name = std::string(object.context());
      request.owner = std::string(object.text());
    }
    request.member = std::move(name);
    request.arguments = std::move(arguments);
    request.assigns = assigns;
    RuntimeResponse response;
    context->call(response, request);
    return response;
  }
  RuntimeResponse periodic_member(const RuntimeValue& handle, std::string name,
                                  std::vector<RuntimeValue> arguments) {
    RuntimeRequest request;
    request.kind = request_kind::object_member;
    request.name = std::string(handle.context());
    request.owner = std::string(handle.text());
    request.member = std::move(name);
    request.arguments = std::move(arguments);
    RuntimeResponse response;
    context->call(response, request);
    return response;
  }

  application::ApplicationModel model = constants_model();
  metadata::MetadataUniverse universe{&model};
  std::shared_ptr<FakeConstantSource> source = std::make_shared<FakeConstantSource>();
  std::shared_ptr<RuntimeSessionState> session = std::make_shared<RuntimeSessionState>();
  std::unique_ptr<ModuleContext> context;
};

TEST_F(ConstantMembers, ReadByNameAndThroughTheObject) {
  for (const bool through_object : {false, true}) {
    SCOPED_TRACE(through_object);
    const RuntimeResponse read = member("Название", {}, through_object);
    ASSERT_TRUE(read.ok) << read.code;
    EXPECT_EQ(read.value.text(), "ООО Тест");
  }
  const RuntimeValue object = constant_object();
  EXPECT_EQ(object.context(), "constant");
  RuntimeRequest english;
  english.name = "Const";
  RuntimeResponse response;
  context->call(response, english);
  ASSERT_TRUE(response.ok);
  EXPECT_EQ(response.value.text(), object.text());
  // A plain constant is read without a date, whatever the member was given.
  EXPECT_EQ(source->dates.back(), std::nullopt);
}

TEST_F(ConstantMembers, PeriodicConstantGivesItsObjectWithoutADateAndItsValueWithOne) {
  const RuntimeResponse handle = member("Ставка", {}, true);
  ASSERT_TRUE(handle.ok) << handle.code;
  EXPECT_EQ(handle.value.context(), "periodic_constant");
  EXPECT_TRUE(source->dates.empty());  // no read for the handle

  // The member takes a date or a date text; "Получить" takes only a date.
  const RuntimeResponse by_text = member("Ставка", {RuntimeValue::from_text("01.03.2024")});
  ASSERT_TRUE(by_text.ok) << by_text.code;
  EXPECT_EQ(source->dates.back(), u"2024-03-01");
  EXPECT_EQ(periodic_member(handle.value, "Получить", {RuntimeValue::from_text("2024-03-01")}).code,
            "constant-effective-date-invalid");
  const RuntimeResponse by_date =
      periodic_member(handle.value, "GetValue", {date_value(u"2024-04-05 00:00:00")});
  ASSERT_TRUE(by_date.ok) << by_date.code;
  EXPECT_EQ(source->dates.back(), u"2024-04-05");

  // Without a date "Получить" reads on the session's working date.
  {
    std::lock_guard<std::recursive_mutex> lock(session->mutex);
    session->session_date = value::V7Date{2025, 6, 7, 0, 0, 0};
  }
  ASSERT_TRUE(periodic_member(handle.value, "Получить", {}).ok);
  EXPECT_EQ(source->dates.back(), u"2025-06-07");
  {
    std::lock_guard<std::recursive_mutex> lock(session->mutex);
    session->session_date = value::V7Date{};
  }
  EXPECT_EQ(periodic_member(handle.value, "Получить", {}).code,
            "constant-working-date-unavailable");
}

TEST_F(ConstantMembers, FailureCodes) {
  const RuntimeValue stranger =
      RuntimeValue::from_text_with_context("constant", "other/constant/1");
  const RuntimeValue unknown_periodic =
      RuntimeValue::from_text_with_context("periodic_constant", "other:periodic-constant:Ставка");
  struct Case {
    const char* name;
    std::function<RuntimeResponse()> call;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"another context's constant object",
       [&] { return periodic_member(stranger, "Название", {}); }, "runtime-object-scope-mismatch"},
      {"unknown periodic-constant object",
       [&] { return periodic_member(unknown_periodic, "Получить", {}); },
       "runtime-object-scope-mismatch"},
      {"assignment without a value", [&] { return member("Название", {}, true, true); },
       "constant-write-value-required"},
      {"assignment without a writer",
       [&] { return member("Название", {RuntimeValue::from_text("x")}, true, true); },
       "constant-writer-unavailable"},
      {"a number as the date", [&] { return member("Ставка", {RuntimeValue::from_integer(5)}); },
       "constant-effective-date-invalid"},
      {"an empty date text", [&] { return member("Ставка", {RuntimeValue::from_text("")}); },
       "constant-effective-date-invalid"},
      {"more than one argument",
       [&] {
         return member("Ставка", {RuntimeValue::from_text("2024-01-01"),
                                  RuntimeValue::from_text("2024-01-01")});
       },
       "arity-mismatch"},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    const RuntimeResponse response = one.call();
    EXPECT_TRUE(response.handled);
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.code, one.code);
  }
  // The source's failure passes through.
  source->failing = true;
  EXPECT_EQ(member("Название", {}).code, "constant-source-failure");
}

TEST_F(ConstantMembers, TypesByNameAttributesAndUnknownNames) {
  struct Case {
    const char* name;
    const char* member;
    std::vector<RuntimeValue> arguments;
    bool through_object;
    const char* code;
  };
  const auto text = [](const char* value) { return RuntimeValue::from_text(value); };
  const std::vector<Case> cases = {
      {"a typed constant",
       "НазначитьТип",
       {text("Название"), text("Число")},
       true,
       "set-type-target-not-dynamic"},
      {"no such constant", "SetType", {text("Нет"), text("Число")}, false, "constant-unknown"},
      {"a name that is no text",
       "НазначитьТип",
       {RuntimeValue::from_integer(5), text("Число")},
       false,
       "set-type-target-invalid"},
      {"no such catalog",
       "НазначитьТип",
       {text("Произвольная"), text("Справочник.Нет")},
       false,
       "set-type-descriptor-unresolved"},
      {"a negative length",
       "НазначитьТип",
       {text("Произвольная"), text("Число"), RuntimeValue::from_integer(-1)},
       true,
       "set-type-size-invalid"},
      {"an open type",
       "НазначитьТип",
       {text("Произвольная"), text("Число"), RuntimeValue::from_integer(10),
        RuntimeValue::from_integer(2)},
       true,
       "ok"},
      {"an attribute by name", "ПолучитьАтрибут", {text("Название")}, true, "ok"},
      {"an attribute of no constant", "GetAttribute", {text("Нет")}, false, "constant-unknown"},
      {"a member of no constant", "Неизвестная", {}, true, "constant-unknown"},
      {"a member of no constant by name", "Неизвестная", {}, false, "constant-unknown"},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    EXPECT_EQ(member(one.member, one.arguments, one.through_object).code, one.code);
  }
  EXPECT_EQ(member("ПолучитьАтрибут", {text("Название")}).value.text(), "ООО Тест");

  // A periodic constant's "Установить" takes a date and goes to the writer, which is absent.
  const RuntimeValue handle = member("Ставка", {}, true).value;
  EXPECT_EQ(periodic_member(handle, "Установить", {text("2024-01-01"), text("5")}).code,
            "constant-effective-date-invalid");
  EXPECT_EQ(
      periodic_member(handle, "SetValue", {date_value(u"2024-01-01 00:00:00"), text("5")}).code,
      "constant-writer-unavailable");
}

TEST_F(ConstantMembers, ModuleCodeReadsAndCannotWriteWithoutAWriter) {
  VariableMap variables;
  ModuleContextSetup setup;
  setup.scope_key = "module";
  setup.variable_map = &variables;
  setup.session_state = session;
  setup.universe = &universe;
  ModuleContext module(std::move(setup));
  const SourceModuleProgram program(
      "Перем Имя, Ставка;\n"
      "Процедура Прочитать()\n"
      "  Имя = Константа.Название;\n"
      "  Ставка = Константа.Ставка.Получить('01.03.2024');\n"
      "КонецПроцедуры\n"
      "Процедура Записать()\n"
      "  Константа.Название = \"Другое\";\n"
      "КонецПроцедуры\n");
  const ExecutionOutcome read = program.run("Прочитать", nullptr, nullptr, &module);
  ASSERT_EQ(read.code, "ok");
  EXPECT_EQ(variables.at("имя").text(), "ООО Тест");
  EXPECT_EQ(source->dates.back(), u"2024-03-01");
  // The assignment reaches the member as a write, not as a read with a date.
  const ExecutionOutcome write = program.run("Записать", nullptr, nullptr, &module);
  EXPECT_NE(write.code.find("constant-writer-unavailable"), std::string::npos) << write.code;
  EXPECT_EQ(source->dates.size(), 2u);  // the two reads of the first run only
}

TEST_F(ConstantMembers, NoSourceNoConstantObject) {
  auto bare = std::make_shared<RuntimeSessionState>();
  ModuleContextSetup setup;
  setup.scope_key = "bare";
  setup.session_state = bare;
  setup.universe = &universe;
  ModuleContext module(std::move(setup));
  RuntimeRequest read;
  read.name = "Константа";
  RuntimeResponse response;
  module.call(response, read);
  EXPECT_FALSE(response.ok);
}

}  // namespace
}  // namespace pelmora77::module

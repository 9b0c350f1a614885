// What a module context makes of objects: catalog element identities and periodic attribute
// bindings, member access through a named receiver, the empty value of a type designation, the
// number default of an empty input, the creators of object kinds it cannot offer, the current
// moment and document auto-time, the cosmetic service calls, and the posting-bound column
// readers.
#include <gtest/gtest.h>

#include "core/text/text.h"
#include "core/value/applied/value_date_number.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/runtime/runtime_responses.h"
#include "runtime/collections/value_table_runtime.h"
#include "runtime/module/document_auto_time.h"
#include "runtime/module/module_context.h"
#include "runtime/module/posting_bound_readers.h"
#include "runtime/module/thread_markers.h"
#include "runtime/module/value_conversions.h"

namespace pelmora77::module {
namespace {

std::unique_ptr<ModuleContext> make_context(std::string scope = "context") {
  ModuleContextSetup setup;
  setup.scope_key = std::move(scope);
  return std::make_unique<ModuleContext>(std::move(setup));
}

value::Reference catalog_element(std::u16string storage) {
  value::Reference reference;
  reference.object_kind = u"catalog";
  reference.metadata = u"Товары";
  reference.storage = std::move(storage);
  reference.identity_mode = value::identity_mode::storage;
  return reference;
}

RuntimeResponse call(ModuleContext& context, RuntimeRequest request) {
  RuntimeResponse response;
  context.call(response, request);
  return response;
}

TEST(CatalogObjects, IdentitiesAreNumberedPerContextAndKeepTheElement) {
  auto context = make_context();
  object_runtime::CatalogObjectState element;
  element.reference = catalog_element(u"     5   ");
  object_runtime::FieldValue description;
  description.field = field::LogicalFieldRef::standard_field(2);
  description.value.kind = value::kind::string;
  description.value.text = u"Гвозди";
  element.fields.push_back(description);

  const RuntimeResponse first = catalog_object_identity(*context, element);
  const RuntimeResponse second = catalog_object_identity(*context, element);
  ASSERT_TRUE(first.ok) << first.code;
  const std::string prefix = context->catalog_handle_prefix() + "/object/";
  EXPECT_EQ(first.value.text(), prefix + "1");
  EXPECT_EQ(second.value.text(), prefix + "2");
  EXPECT_EQ(first.value.value_kind(), value::kind::catalog_object);
  EXPECT_EQ(first.value.typed()->presentation.primary, u"Гвозди");
  EXPECT_EQ(context->loaded_catalogs().count(prefix + "1"), 1u);
  // Another context never gives the same identity.
  auto other = make_context("other");
  EXPECT_NE(catalog_object_identity(*other, element).value.text(), first.value.text());

  object_runtime::CatalogObjectState unstored;
  unstored.reference = catalog_element(u"");
  unstored.reference.empty = true;
  EXPECT_EQ(catalog_object_identity(*context, unstored).code, "catalog-object-identity-invalid");
  EXPECT_EQ(context->loaded_catalogs().size(), 2u);
}

TEST(CatalogObjects, PeriodicAttributeBindingsAreReusedAndTakeTheirDate) {
  auto context = make_context();
  application::MetadataParameter price;
  price.id = u"Т.Цена";
  price.name = u"Цена";
  price.periodic = true;
  const value::Reference element = catalog_element(u"     5   ");
  context->periodic_catalog_state()->reader = nullptr;
  EXPECT_EQ(
      context->make_periodic_catalog_attribute(element, price, std::nullopt, std::nullopt).code,
      "periodic-attribute-source-unavailable");

  context->periodic_catalog_state()->reader = [](const PeriodicCatalogContextState::Binding&,
                                                 const std::string&, const RuntimeRequest&) {
    return make_value_response(RuntimeValue());
  };
  const auto& bindings = context->periodic_catalog_state()->bindings;
  context->session_state()->session_date = value::V7Date{};  // the session has no date
  const RuntimeResponse dated = context->make_periodic_catalog_attribute(
      element, price, std::nullopt, std::string("2024-03-05 00:00:00"));
  ASSERT_TRUE(dated.ok) << dated.code;
  EXPECT_EQ(dated.value.context(), "periodic_attribute");
  const std::string key = std::string(dated.value.text());
  EXPECT_EQ(key, context->catalog_handle_prefix() + ":periodic:reference:Товары:     5   :Т.Цена");
  ASSERT_EQ(bindings.count(key), 1u);
  EXPECT_EQ(bindings.at(key).date, std::optional<std::string>("2024-03-05 00:00:00"));
  EXPECT_EQ(bindings.at(key).owner_kind, "");

  // The same element and attribute again: the same key; without a date of its own the binding
  // takes none, unless the session has a valid date.
  const RuntimeResponse undated =
      context->make_periodic_catalog_attribute(element, price, std::nullopt, std::nullopt);
  EXPECT_EQ(undated.value.text(), key);
  EXPECT_EQ(bindings.size(), 1u);
  EXPECT_FALSE(bindings.at(key).date.has_value());
  context->session_state()->session_date = value::V7Date{2024, 0, 7, 0, 0, 0};
  context->make_periodic_catalog_attribute(element, price, std::nullopt, std::nullopt);
  EXPECT_FALSE(bindings.at(key).date.has_value()) << "month 0 is no date";
  context->session_state()->session_date = value::V7Date{2024, 3, 7, 0, 0, 0};
  context->make_periodic_catalog_attribute(element, price, std::nullopt, std::nullopt);
  EXPECT_EQ(bindings.at(key).date, std::optional<std::string>("2024-03-07 00:00:00"));

  // An owner object gets a binding of its own.
  const RuntimeResponse owned =
      context->make_periodic_catalog_attribute(element, price, std::string("obj/1"), std::nullopt);
  EXPECT_NE(owned.value.text(), key);
  EXPECT_EQ(bindings.at(std::string(owned.value.text())).owner_kind, "obj/1");
}

// A context whose module variable "Список" holds a value list and whose global module has an
// exported and a private variable holding one too.
struct NamedReceivers : ::testing::Test {
  NamedReceivers() {
    context = make_context();
    RuntimeRequest create;
    create.kind = request_kind::create_object;
    create.name = "СписокЗначений";
    const RuntimeResponse created = call(*context, create);
    list = created.value;
    EXPECT_EQ(list.kind(), runtime_kind::object) << created.code;
    context->store_module_variable("Список", list);
    std::lock_guard<std::recursive_mutex> lock(context->session_state()->mutex);
    context->session_state()->global_variables["глсписок"] = list;
    context->session_state()->global_variables["глскрытый"] = list;
    context->session_state()->global_assignable_names.insert("глсписок");
  }
  RuntimeRequest member(std::string name, std::string member_name) {
    RuntimeRequest request;
    request.name = std::move(name);
    request.member = std::move(member_name);
    return request;
  }
  std::unique_ptr<ModuleContext> context;
  RuntimeValue list;
};

TEST_F(NamedReceivers, TheMemberGoesToTheObjectTheNameHolds) {
  struct Case {
    const char* name;
    const char* member;
    bool handled;
    const char* code;
  };
  const Case cases[] = {
      {"Список", "РазмерСписка", true, "ok"},
      {"СПИСОК", "РазмерСписка", true, "ok"},
      {"глСписок", "РазмерСписка", true, "ok"},
      {"глСкрытый", "РазмерСписка", false, ""},  // not exported: out of a form module's reach
      {"Нет", "РазмерСписка", false, ""},
      {"Список", "Список", false, ""},  // a plain read of the name
      {"Список", "__set", false, ""},
      {"Список", "НетТакого", true, "runtime-member-unavailable"},
  };
  for (const Case& c : cases) {
    const RuntimeResponse response = read_object_member(*context, member(c.name, c.member));
    EXPECT_EQ(response.handled, c.handled) << c.name << "." << c.member;
    if (c.handled) EXPECT_EQ(response.code, c.code) << c.name;
  }
  // Inside an exported method of this session the private global variable is reachable.
  ThreadMarkerScope<RuntimeSessionState*> exported(exported_method_session(),
                                                   context->session_state().get());
  EXPECT_TRUE(read_object_member(*context, member("глСкрытый", "РазмерСписка")).ok);
}

TEST_F(NamedReceivers, SnapshotValuesComeFirstAndNumbersAreNoReceivers) {
  context->store_module_variable("Число", RuntimeValue::from_integer(3));
  EXPECT_EQ(read_object_member(*context, member("Число", "РазмерСписка")).code,
            "runtime-member-receiver-not-object");
  RuntimeRequest request = member("Число", "РазмерСписка");
  request.snapshot_values.push_back({"Число", list});
  EXPECT_TRUE(read_object_member(*context, request).ok);
  // Through the context's own routing too.
  EXPECT_TRUE(call(*context, member("Список", "РазмерСписка")).ok);
}

TEST(TypeDefaults, TypeTextsAndMetadataItems) {
  auto context = make_context();
  struct Case {
    RuntimeValue designation;
    int32_t kind;  // -1: no value
  };
  const Case cases[] = {{RuntimeValue::from_text("Число"), value::kind::number},
                        {RuntimeValue::from_text("Строка"), value::kind::string},
                        {RuntimeValue::from_text("Дата"), value::kind::date},
                        {RuntimeValue::from_text("НетТакогоТипа"), -1},
                        {RuntimeValue::from_text_with_context("metadata.item", "м/1"), -1}};
  for (const Case& c : cases) {
    const std::optional<value::V7Value> empty = context->default_value_for_type(c.designation);
    EXPECT_EQ(empty ? empty->kind : -1, c.kind) << c.designation.text();
  }
  // A metadata item the context does not hold: its owner answers the type it names.
  std::map<std::string, RuntimeValue> answers;
  context->set_outer_member_call([&answers](const RuntimeRequest& request) {
    const auto found = answers.find(request.member);
    if (found == answers.end()) return RuntimeResponse();
    return make_value_response(found->second);
  });
  const RuntimeValue item = RuntimeValue::from_text_with_context("metadata.item", "м/1");
  answers = {{"Тип", RuntimeValue::from_text("Число")}, {"Вид", RuntimeValue::from_text("")}};
  EXPECT_EQ(context->default_value_for_type(item)->kind, value::kind::number);
  answers = {{"Тип", RuntimeValue::from_text("Число")}};
  EXPECT_FALSE(context->default_value_for_type(item)) << "a type without its kind";
  answers = {{"ПолныйИдентификатор", RuntimeValue::from_text("Строка")}};
  EXPECT_EQ(context->default_value_for_type(item)->kind, value::kind::string);
}

TEST(TypeDefaults, GetEmptyValueMakesTheTypesEmptyValue) {
  auto context = make_context();
  RuntimeRequest request;
  request.name = "ПолучитьПустоеЗначение";
  request.member = "ПолучитьПустоеЗначение";
  request.arguments = {RuntimeValue::from_text("Число")};
  const RuntimeResponse number = call(*context, request);
  ASSERT_TRUE(number.ok) << number.code;
  EXPECT_EQ(number.value.value_kind(), value::kind::number);
  request.arguments = {RuntimeValue::from_text("НетТакогоТипа")};
  EXPECT_EQ(call(*context, request).code, "empty-value-type-unresolved");
}

TEST(TypeDefaults, EmptyInputOfANumberBecomesZero) {
  struct Case {
    const char16_t* type;
    int32_t value_kind;
    const char16_t* text;
    int32_t result_kind;
  };
  const Case cases[] = {{u"n", value::kind::string, u"", value::kind::number},
                        {u"n", value::kind::undefined, u"", value::kind::number},
                        {u"n", value::kind::string, u"5", value::kind::string},
                        {u"s", value::kind::string, u"", value::kind::string},
                        {u"d", value::kind::undefined, u"", value::kind::undefined}};
  for (const Case& c : cases) {
    DeclaredType type;
    type.type_text = c.type;
    value::V7Value value;
    value.kind = c.value_kind;
    value.text = c.text;
    apply_empty_number_default(type, value, nullptr);
    EXPECT_EQ(value.kind, c.result_kind) << static_cast<int>(c.type[0]);
  }
}

TEST(UnavailableObjectKinds, CreationIsRefusedWithAClearCodeUnlessACreatorExists) {
  auto context = make_context();
  struct Case {
    const char* name;
    const char* code;
  };
  const Case cases[] = {{"Запрос", "query-runtime-unavailable"},
                        {"Таблица", "table-document-runtime-unavailable"},
                        {"ТабличныйДокумент", "table-document-runtime-unavailable"},
                        {"ВнешняяКомпонента", "external-component-runtime-unavailable"}};
  for (const Case& c : cases) {
    RuntimeRequest create;
    create.kind = request_kind::create_object;
    create.name = c.name;
    EXPECT_EQ(call(*context, create).code, c.code) << c.name;
  }
  RuntimeMethodRegistry registry;
  RuntimeMethodRegistry::MethodEntry real;
  real.kind = request_kind::create_object;
  real.owner = "Запрос";
  real.member = "create_object";
  real.handler = [](const RuntimeRequest&) { return make_value_response(RuntimeValue()); };
  ASSERT_TRUE(registry.add_method(real));
  EXPECT_FALSE(register_unavailable_object_kinds(registry, true, false));
  RuntimeRequest query;
  query.kind = request_kind::create_object;
  query.name = "Запрос";
  GlobalContext global;
  EXPECT_TRUE(registry.dispatch(query, global).ok) << "the real creator keeps its name";
  RuntimeMethodRegistry offered;
  EXPECT_TRUE(register_unavailable_object_kinds(offered, true, true));
  query.name = "Таблица";
  EXPECT_FALSE(offered.dispatch(query, global).handled) << "what is offered gets no placeholder";
}

// A global context whose clock functions answer the given date and time parts.
struct Clock {
  explicit Clock(RuntimeValue date, std::vector<std::optional<RuntimeValue>> time) {
    RuntimeMethodRegistry::MethodEntry today;
    today.kind = request_kind::global_name;
    today.owner = "ТекущаяДата";
    today.member = "ТекущаяДата";
    today.handler = [date](const RuntimeRequest&) { return make_value_response(date); };
    global.registry().add_method(today);
    RuntimeMethodRegistry::MethodEntry now;
    now.kind = request_kind::global_name;
    now.owner = "ТекущееВремя";
    now.member = "ТекущееВремя";
    now.handler = [time](const RuntimeRequest&) {
      RuntimeResponse response = make_value_response(RuntimeValue());
      response.out_arguments = time;
      return response;
    };
    global.registry().add_method(now);
  }
  GlobalContext global;
};

RuntimeValue date_value(value::V7Date date) {
  RuntimeValue value;
  EXPECT_TRUE(value::retain_v7_value(value::make_date_value(date), &value));
  return value;
}

TEST(CurrentMoment, TakesTheDateAndTheTimeOfTheLanguagesClock) {
  const RuntimeValue day = date_value({2024, 3, 7, 0, 0, 0});
  const auto i = [](int64_t v) {
    return std::optional<RuntimeValue>(RuntimeValue::from_integer(v));
  };
  struct Case {
    std::vector<std::optional<RuntimeValue>> time;
    bool present;
  };
  const Case cases[] = {{{i(14), i(15), i(16)}, true},
                        {{i(24), i(15), i(16)}, false},
                        {{i(14), i(-1), i(16)}, false},
                        {{i(14), i(15)}, false},
                        {{i(14), std::nullopt, i(16)}, false}};
  for (const Case& c : cases) {
    Clock clock(day, c.time);
    const std::optional<value::V7Date> moment = current_date_time(clock.global);
    ASSERT_EQ(moment.has_value(), c.present);
    if (moment) EXPECT_EQ(value::format_date_time(*moment), "2024-03-07 14:15:16");
  }
  Clock no_date(RuntimeValue::from_text("вчера"), {i(1), i(2), i(3)});
  EXPECT_FALSE(current_date_time(no_date.global));
  // The language's own functions give a valid moment.
  auto context = make_context();
  EXPECT_TRUE(current_date_time(context->global_context()).has_value());
}

TEST(DocumentAutoTime, ModesSetTheTimeOfTheDocumentsDay) {
  const value::V7Date now{2024, 3, 7, 14, 15, 16};
  const value::V7Date dated{2024, 3, 5, 10, 0, 0};
  const value::V7Date session{2024, 2, 1, 9, 9, 9};
  struct Case {
    bool has_date;
    int32_t mode;
    std::optional<value::V7Date> session;
    const char* result;  // empty: the document keeps its state
  };
  const Case cases[] = {{true, auto_time_mode::current, std::nullopt, "2024-03-05 14:15:16"},
                        {true, auto_time_mode::day_start, std::nullopt, "2024-03-05 00:00:00"},
                        {false, auto_time_mode::day_start, session, "2024-02-01 00:00:00"},
                        {false, auto_time_mode::current, std::nullopt, "2024-03-07 14:15:16"},
                        {true, auto_time_mode::off, std::nullopt, ""},
                        {false, auto_time_mode::off, std::nullopt, "2024-03-07 00:00:00"},
                        {true, auto_time_mode::none, std::nullopt, ""}};
  for (const Case& c : cases) {
    object_runtime::DocumentObjectState document;
    if (c.has_date) {
      object_runtime::FieldValue date;
      date.field = field::LogicalFieldRef::standard_field(8);
      date.value = value::make_date_value(dated);
      document.fields.push_back(date);
    }
    const RuntimeResponse response = apply_document_auto_time(&document, c.mode, now, c.session);
    ASSERT_TRUE(response.ok) << response.code;
    if (std::string(c.result).empty()) {
      EXPECT_EQ(document.flags[0], 0) << "unchanged, not marked";
      continue;
    }
    ASSERT_EQ(document.fields.size(), 1u);
    EXPECT_EQ(document.fields[0].value.date, pelmora77::utf8_to_utf16(c.result)) << c.mode;
    EXPECT_EQ(document.flags[0], 1);
  }
  object_runtime::DocumentObjectState document;
  EXPECT_EQ(apply_document_auto_time(nullptr, 1, now, std::nullopt).code,
            "document-auto-time-clock-unavailable");
  EXPECT_EQ(apply_document_auto_time(&document, 1, std::nullopt, std::nullopt).code,
            "document-auto-time-clock-unavailable");
}

TEST(OptionalServiceCalls, OnlyCallsOfTheCosmeticServiceMembers) {
  struct Case {
    int32_t kind;
    const char* name;
    const char* member;
    bool assigns;
    bool optional;
  };
  const Case cases[] = {
      {request_kind::global_name, "Сервис", "УстановитьОбои", false, true},
      {request_kind::object_member, "СЕРВИС", "обработкаожидания", false, true},
      {request_kind::global_name, "Сервис", "УстановитьОбои", true, false},
      {request_kind::global_name, "Сервис", "Сообщить", false, false},
      {request_kind::global_name, "Сервис", "", false, false},
      {request_kind::create_object, "Сервис", "УстановитьОбои", false, false},
  };
  for (const Case& c : cases) {
    RuntimeRequest request;
    request.kind = c.kind;
    request.name = c.name;
    request.member = c.member;
    request.assigns = c.assigns;
    EXPECT_EQ(is_startup_optional_service_call(request), c.optional) << c.member;
  }
}

TEST(PostingBoundReaders, ReadAndTotalABoundColumn) {
  auto context = make_context();
  RuntimeRequest create;
  create.kind = request_kind::create_object;
  create.name = "ТаблицаЗначений";
  const RuntimeValue table = call(*context, create).value;
  const auto member = [&](const char* name, std::vector<RuntimeValue> arguments) {
    RuntimeRequest request;
    request.kind = request_kind::object_member;
    request.name = "value_table";
    request.owner = std::string(table.text());
    request.member = name;
    request.arguments = std::move(arguments);
    return call(*context, request);
  };
  ASSERT_TRUE(
      member("НоваяКолонка", {RuntimeValue::from_text("Сумма"), RuntimeValue::from_text("Число")})
          .ok);
  for (int64_t row : {1, 2}) {
    member("НоваяСтрока", {});
    ASSERT_TRUE(member("УстановитьЗначение",
                       {RuntimeValue::from_integer(row), RuntimeValue::from_text("Сумма"),
                        RuntimeValue::from_integer(row + 1)})
                    .ok);
  }
  auto column = std::make_shared<ValueTableRuntime::BoundColumnRead>();
  std::string error;
  ASSERT_TRUE(
      bind_value_table_column(context->value_tables(), table, "Сумма", column.get(), &error))
      << error;
  const PostingColumnBinding bound{column};
  ValueTableRuntime* storage = &context->value_tables();
  const RuntimeValue one = RuntimeValue::from_integer(1);

  const PostingBoundEntryResult current = read_posting_bound_column(storage, bound, {});
  EXPECT_EQ(current.unavailable, 0);
  EXPECT_EQ(module::runtime_value_to_text(current.value), "3");
  EXPECT_FALSE(current.stamp.has_value());
  EXPECT_EQ(module::runtime_value_to_text(read_posting_bound_column(storage, bound, {one}).value),
            "2");
  EXPECT_EQ(module::runtime_value_to_text(total_posting_bound_column(storage, bound, {}).value),
            "5");

  struct Case {
    const char* what;
    PostingBoundEntryResult result;
    const char* code;
  };
  const Case cases[] = {
      {"two arguments", read_posting_bound_column(storage, bound, {one, one}),
       "parameters-mismatch"},
      {"row 9", read_posting_bound_column(storage, bound, {RuntimeValue::from_integer(9)}),
       "value-table-row-out-of-range"},
      {"read without storage", read_posting_bound_column(nullptr, bound, {one}),
       "posting-bound-entry-unavailable"},
      {"read without column", read_posting_bound_column(storage, {}, {}),
       "posting-bound-entry-unavailable"},
      {"total with argument", total_posting_bound_column(nullptr, bound, {one}),
       "parameters-mismatch"},
      {"total without storage", total_posting_bound_column(nullptr, bound, {}),
       "posting-bound-entry-unavailable"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result.unavailable, 1) << c.what;
    EXPECT_EQ(c.result.code, c.code) << c.what;
  }
}

}  // namespace
}  // namespace pelmora77::module

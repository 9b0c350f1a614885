// The periodic object over a history source made in code: creation and handles, binding, the
// walk through a selection in both orders, the search by date, the value on a date, the pending
// values and the requests its writer receives, and the codes of its refusals.
#include "runtime/periodic/periodic_object.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "core/value/applied/value_date_number.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/numbers/decimal.h"
#include "core/value/runtime/context_reference.h"
#include "metadata/model/application_model.h"
#include "metadata/model/metadata_universe.h"
#include "runtime/module/constant_members.h"
#include "runtime/registry/global_context.h"

namespace pelmora77::periodic {
namespace {

using module::RuntimeRequest;
using module::RuntimeResponse;
using module::RuntimeValue;

value::Reference good(const char16_t* storage = u"dbf-id:202020202041202020") {
  return *make_context_reference(value::kind::catalog_reference, u"catalog", u"20", storage, {},
                                 {});
}

constant::HistoryRecord setting(uint16_t year, int64_t units, int64_t line) {
  constant::HistoryRecord record;
  record.name = u"Курс";
  record.line = line;
  record.date = value::V7Date{year, 1, 1, 0, 0, 0};
  record.value = value::make_number_value(value::Decimal(false, std::to_string(units), 0));
  return record;
}

// Settings of the periodic constant "Курс" on 2001, 2002 and 2003-01-01 (stored in that order)
// and one setting of the goods element's price; remembers the requests it was given.
class HistorySource : public constant::IConstantValueSource {
 public:
  constant::ConstantReadResult read_constant(const application::ConstantDefinition&,
                                             const std::optional<std::u16string>&) override {
    return {};
  }
  constant::ConstantReadResult read_periodic_attribute(
      const application::MetadataParameter&, const value::Reference&, std::u16string,
      const std::optional<value::Reference>&) override {
    return {};
  }
  constant::HistoryReadResult read_history(const metadata::MetadataUniverse&,
                                           const constant::HistoryRequest& request) override {
    requests.push_back(request);
    if (throwing) throw std::runtime_error("source down");
    constant::HistoryReadResult result;
    result.ok = true;
    result.records = {setting(2001, 1, 0), setting(2002, 2, 1), setting(2003, 3, 2)};
    constant::HistoryRecord price = setting(2002, 70, 0);
    price.name = u"ЦенаПродажи";
    price.owner = good();
    result.records.push_back(price);
    result.records.insert(result.records.end(), extra.begin(), extra.end());
    return result;
  }
  void refresh_snapshot() override {}
  uint64_t snapshot_generation() override { return 0; }

  std::vector<constant::HistoryRequest> requests;
  std::vector<constant::HistoryRecord> extra;
  bool throwing = false;
};

application::ApplicationModel periodic_model() {
  application::ApplicationModel model;
  application::ConstantDefinition rate;
  rate.id = u"81";
  rate.name = u"Курс";
  rate.type_code = u"N";
  rate.periodic = true;
  application::ConstantDefinition loose = rate;
  loose.id = u"82";
  loose.name = u"Произвольная";
  loose.type_code.clear();
  model.constants = {rate, loose};
  model.constants_loaded = true;
  application::MetadataObject goods;
  goods.id = u"20";
  goods.kind = u"catalog";
  goods.name = u"Товары";
  application::MetadataParameter price;
  price.id = u"26";
  price.name = u"ЦенаПродажи";
  price.type_code = u"N";
  price.periodic = true;
  application::MetadataParameter mark = price;
  mark.id = u"27";
  mark.name = u"Отметка";
  mark.type_code.clear();
  goods.attributes = {price, mark};
  model.objects = {goods};
  model.indexable = true;
  return model;
}

RuntimeValue date(uint16_t year, uint8_t month, uint8_t day) {
  RuntimeValue out;
  EXPECT_TRUE(value::retain_v7_value(value::make_date_value({year, month, day, 0, 0, 0}), &out));
  return out;
}

RuntimeValue reference_value(int32_t kind, const value::Reference& reference) {
  value::V7Value typed;
  typed.kind = kind;
  typed.has_reference = true;
  typed.reference = reference;
  RuntimeValue out;
  EXPECT_TRUE(value::retain_v7_value(typed, &out));
  return out;
}

RuntimeValue half() {
  RuntimeValue out;
  EXPECT_TRUE(
      value::retain_v7_value(value::make_number_value(value::Decimal(false, "5", 1)), &out));
  return out;
}

std::u16string number_text(const RuntimeValue& value) {
  value::V7Value converted;
  EXPECT_TRUE(value::restore_v7_value(value, &converted));
  return converted.number;
}

std::u16string date_text(const RuntimeValue& value) {
  value::V7Value converted;
  EXPECT_TRUE(value::restore_v7_value(value, &converted));
  return converted.date;
}

struct PeriodicObject : ::testing::Test {
  PeriodicObject() {
    constants.source = source;
    constants.universe = &universe;
    constants.types = module::constant_type_store(universe);
    EXPECT_TRUE(register_periodic_runtime_object(global, &constants, &universe,
                                                 [this](const WriteRequest& request) {
                                                   written.push_back(request);
                                                   return OperationResult{writer_ok, "ok"};
                                                 }));
    global.seal();
  }
  RuntimeValue create() {
    RuntimeRequest request;
    request.kind = module::request_kind::create_object;
    request.name = "Периодический";
    const RuntimeResponse response = global.invoke(request);
    EXPECT_TRUE(response.ok) << response.code;
    return response.value;
  }
  RuntimeResponse call(const RuntimeValue& object, const char* member,
                       std::vector<RuntimeValue> arguments = {}, bool assigns = false) {
    RuntimeRequest request;
    request.kind = module::request_kind::object_member;
    request.name = std::string(object.context());
    request.owner = std::string(object.text());
    request.member = member;
    request.arguments = std::move(arguments);
    request.assigns = assigns;
    return global.invoke(request);
  }
  int64_t integer(const RuntimeValue& object, const char* member,
                  std::vector<RuntimeValue> arguments = {}) {
    const RuntimeResponse response = call(object, member, std::move(arguments));
    EXPECT_TRUE(response.ok) << member << ": " << response.code;
    return response.value.integer();
  }
  // The dates ПолучитьЗначение walks through, in order.
  std::vector<std::u16string> walk(const RuntimeValue& object) {
    std::vector<std::u16string> dates;
    while (integer(object, "ПолучитьЗначение") == 1)
      dates.push_back(date_text(call(object, "ДатаЗнач").value).substr(0, 4));
    return dates;
  }
  RuntimeValue bound_rate() {
    const RuntimeValue object = create();
    EXPECT_EQ(integer(object, "ИспользоватьОбъект", {RuntimeValue::from_text("Курс")}), 1);
    return object;
  }

  application::ApplicationModel model = periodic_model();
  metadata::MetadataUniverse universe{&model};
  std::shared_ptr<HistorySource> source = std::make_shared<HistorySource>();
  module::PeriodicConstantContextState constants;
  module::GlobalContext global;
  std::vector<WriteRequest> written;
  bool writer_ok = true;
};

TEST(PeriodicRegistration, NothingWithoutConstantsOrNamesAndHandlesCountAcrossContexts) {
  module::GlobalContext bare;
  module::PeriodicConstantContextState constants;
  application::ApplicationModel model;
  metadata::MetadataUniverse universe{&model};
  EXPECT_TRUE(register_periodic_runtime_object(bare, nullptr, &universe, {}));
  EXPECT_TRUE(register_periodic_runtime_object(bare, &constants, nullptr, {}));
  RuntimeRequest create;
  create.kind = module::request_kind::create_object;
  create.name = "Periodic";
  EXPECT_FALSE(bare.invoke(create).handled);

  module::GlobalContext first;
  module::GlobalContext second;
  ASSERT_TRUE(register_periodic_runtime_object(first, &constants, &universe, {}));
  ASSERT_TRUE(register_periodic_runtime_object(second, &constants, &universe, {}));
  EXPECT_FALSE(register_periodic_runtime_object(second, &constants, &universe, {}));
  const RuntimeResponse a = first.invoke(create);
  const RuntimeResponse b = second.invoke(create);
  ASSERT_TRUE(a.ok && b.ok);
  EXPECT_EQ(a.value.context(), "periodic");
  EXPECT_EQ(a.value.value_kind(), value::kind::periodic_attribute);
  const auto number = [](const RuntimeValue& value) {
    return std::stoull(std::string(value.text().substr(std::string("periodic/").size())));
  };
  EXPECT_EQ(a.value.text().rfind("periodic/", 0), 0u);
  EXPECT_EQ(number(b.value), number(a.value) + 1);
}

TEST_F(PeriodicObject, SelectionsWalkNewestFirstOrOldestFirstAndKeepTheirBounds) {
  const RuntimeValue rate = bound_rate();
  EXPECT_EQ(call(rate, "ПолучитьЗначение").code, "periodic-selection-required");
  EXPECT_EQ(integer(rate, "ВыбратьЗначения"), 1);
  EXPECT_EQ(walk(rate), (std::vector<std::u16string>{u"2003", u"2002", u"2001"}));
  EXPECT_EQ(integer(rate, "GetValue"), 0);  // stays at the end
  EXPECT_EQ(call(rate, "ОбратныйПорядок", {RuntimeValue::from_integer(0)}).code,
            "periodic-order-after-selection");

  EXPECT_EQ(integer(rate, "UseObject", {RuntimeValue::from_text("Курс")}), 1);
  EXPECT_EQ(integer(rate, "ОбратныйПорядок", {RuntimeValue::from_integer(0)}), 1);
  EXPECT_EQ(integer(rate, "SelectValues"), 1);
  EXPECT_EQ(walk(rate), (std::vector<std::u16string>{u"2001", u"2002", u"2003"}));
  EXPECT_EQ(call(rate, "НомерСтроки").code, "periodic-current-required");  // past the end
  EXPECT_EQ(integer(rate, "SelectValues"), 1);
  EXPECT_EQ(integer(rate, "ПолучитьЗначение"), 1);
  EXPECT_EQ(integer(rate, "LineNurn"), 0);
  EXPECT_EQ(number_text(call(rate, "Значение").value), u"1");
  EXPECT_EQ(call(rate, "ТекущийРеквизит").value.text(), "Курс");
  EXPECT_EQ(call(rate, "CurrentObj").code, "periodic-current-object-unavailable");

  EXPECT_EQ(call(rate, "ВыбратьЗначения", {date(2003, 1, 1), date(2001, 1, 1)}).code,
            "periodic-range-invalid");
  EXPECT_EQ(integer(rate, "ВыбратьЗначения", {RuntimeValue(), date(2002, 1, 1)}), 1);
  EXPECT_EQ(walk(rate).size(), 2u);
  // The request names the constant and asks for everything in stored order.
  const constant::HistoryRequest& request = source->requests.back();
  EXPECT_EQ(request.name, u"Курс");
  EXPECT_FALSE(request.owner || request.document || request.on_date);
  EXPECT_EQ(request.limit, 0u);
}

TEST_F(PeriodicObject, FindsTheSettingOnADateInEitherDirectionAndTheValueInForce) {
  const RuntimeValue rate = bound_rate();
  struct Case {
    int64_t direction;
    int64_t found;
    const char16_t* year;
  };
  for (const Case& one : {Case{-1, 1, u"2002"}, Case{1, 1, u"2003"}, Case{0, 0, nullptr}}) {
    SCOPED_TRACE(one.direction);
    EXPECT_EQ(integer(rate, "НайтиЗначение",
                      {date(2002, 6, 1), RuntimeValue::from_integer(one.direction)}),
              one.found);
    const RuntimeResponse current = call(rate, "ДатаЗнач");
    if (one.year) {
      EXPECT_EQ(date_text(current.value).substr(0, 4), one.year);
    } else {
      EXPECT_EQ(current.code, "periodic-current-required");
    }
  }
  // After a find the walk goes on from the record found.
  EXPECT_EQ(integer(rate, "НайтиЗначение", {date(2003, 1, 1)}), 1);
  EXPECT_EQ(walk(rate), (std::vector<std::u16string>{u"2002", u"2001"}));

  EXPECT_EQ(call(rate, "ЗначениеНаДату", {date(2000, 12, 31)}).value.value_kind(),
            value::kind::undefined);
  EXPECT_EQ(number_text(call(rate, "ValueOnDate", {date(2002, 1, 1)}).value), u"2");
  EXPECT_EQ(number_text(call(rate, "ЗначениеНаДату", {date(2026, 5, 5)}).value), u"3");
  EXPECT_EQ(source->requests.back().on_date->year, 2026);

  // A goods element's attribute: the owner goes with the name.
  const RuntimeValue price = create();
  EXPECT_EQ(integer(price, "ИспользоватьОбъект",
                    {RuntimeValue::from_text("ЦенаПродажи"),
                     reference_value(value::kind::catalog_reference, good())}),
            1);
  EXPECT_EQ(number_text(call(price, "ЗначениеНаДату", {date(2002, 2, 1)}).value), u"70");
  EXPECT_EQ(integer(price, "ВыбратьЗначения"), 1);
  EXPECT_EQ(integer(price, "ПолучитьЗначение"), 1);
  EXPECT_EQ(call(price, "ТекущийОбъект").value.value_kind(), value::kind::catalog_reference);
  EXPECT_EQ(call(price, "ТекущийДокумент").value.value_kind(), value::kind::document_reference);
}

TEST_F(PeriodicObject, RefusalsHaveTheirCodesAndChangeNothing) {
  const RuntimeValue rate = bound_rate();
  const RuntimeValue fresh = create();
  const RuntimeValue stranger = RuntimeValue::from_text_with_context("periodic", "periodic/0");
  const RuntimeValue document =
      reference_value(value::kind::document_reference,
                      *make_context_reference(value::kind::document_reference, u"document", u"50",
                                              u"dbf-id:202020202031202020", u"50", {}));
  const RuntimeValue element_only = create();
  EXPECT_EQ(integer(element_only, "ИспользоватьОбъект",
                    {reference_value(value::kind::catalog_reference, good())}),
            1);
  struct Case {
    const char* name;
    std::function<RuntimeResponse()> call;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"unknown object", [&] { return call(stranger, "ВыбратьЗначения"); },
       "runtime-object-scope-mismatch"},
      {"current reader of an unknown object", [&] { return call(stranger, "НомерСтроки"); },
       "periodic-current-required"},
      {"binding nothing", [&] { return call(fresh, "ИспользоватьОбъект", {RuntimeValue()}); },
       "periodic-target-required"},
      {"binding a document", [&] { return call(fresh, "ИспользоватьОбъект", {document}); },
       "periodic-use-object-argument-invalid"},
      {"Значение called with an argument",
       [&] { return call(rate, "Значение", {RuntimeValue::from_integer(5)}); },
       "periodic-value-arity-mismatch"},
      {"current record before a selection", [&] { return call(rate, "ДатаЗнач"); },
       "periodic-current-required"},
      {"direction out of range",
       [&] {
         return call(rate, "НайтиЗначение", {date(2002, 1, 1), RuntimeValue::from_integer(2)});
       },
       "periodic-find-argument-invalid"},
      {"fractional direction",
       [&] {
         return call(rate, "НайтиЗначение", {date(2002, 1, 1), half()});
       },
       "periodic-find-direction-invalid"},
      {"find without a date", [&] { return call(rate, "НайтиЗначение", {RuntimeValue()}); },
       "periodic-find-date-invalid"},
      {"value on a date of an element alone",
       [&] { return call(element_only, "ЗначениеНаДату", {date(2002, 1, 1)}); },
       "periodic-target-required"},
      {"selection bound that is no date",
       [&] { return call(rate, "ВыбратьЗначения", {RuntimeValue::from_integer(3)}); },
       "periodic-select-date-invalid"},
      {"selection by an empty document",
       [&] { return call(rate, "ВыбратьПоДокументу", {RuntimeValue()}); },
       "periodic-document-argument-invalid"},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    const RuntimeResponse response = one.call();
    EXPECT_TRUE(response.handled);
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.code, one.code);
  }
  // Read right after binding: the empty value of a numeric constant is 0.
  EXPECT_EQ(number_text(call(rate, "Значение").value), u"0");

  // A bad record fails the whole selection; a throwing source gives its own code.
  EXPECT_EQ(integer(rate, "ВыбратьЗначения"), 1);
  constant::HistoryRecord bad = setting(2004, 4, -1);
  source->extra = {bad};
  EXPECT_EQ(call(rate, "ВыбратьЗначения").code, "periodic-source-record-invalid");
  EXPECT_EQ(call(rate, "ПолучитьЗначение").code, "periodic-selection-required");
  source->extra.clear();
  source->throwing = true;
  EXPECT_EQ(call(rate, "ВыбратьЗначения").code, "periodic-history-source-failure");
  EXPECT_EQ(call(rate, "ЗначениеНаДату", {date(2002, 1, 1)}).code,
            "periodic-history-source-failure");
}

TEST_F(PeriodicObject, PendingValuesBecomeTheWritersRequests) {
  const RuntimeValue fresh = create();
  EXPECT_EQ(call(fresh, "ДатаЗнач", {date(2024, 1, 1)}, true).code, "periodic-target-required");
  const RuntimeValue rate = bound_rate();
  EXPECT_EQ(integer(rate, "Записать"), 0);  // nothing pending
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(call(rate, "ДатаЗнач", {RuntimeValue::from_text("вчера")}, true).code,
            "periodic-date-invalid");

  ASSERT_TRUE(call(rate, "ДатаЗнач", {date(2024, 3, 1)}, true).ok);
  EXPECT_EQ(integer(rate, "Удалить"), 1);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_TRUE(written[0].delete_setting);
  EXPECT_EQ(written[0].value.kind, value::kind::undefined);

  ASSERT_TRUE(call(rate, "Значение", {RuntimeValue::from_integer(42)}, true).ok);
  EXPECT_EQ(integer(rate, "Записать"), 1);
  EXPECT_EQ(integer(rate, "Write"), 1);
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[1].target_name, u"Курс");
  EXPECT_FALSE(written[1].owner);
  EXPECT_EQ(written[1].date.month, 3);
  EXPECT_EQ(written[1].value.number, u"42");
  EXPECT_FALSE(written[1].delete_setting);
  EXPECT_EQ(written[2].value.number, written[1].value.number);
  writer_ok = false;
  EXPECT_EQ(integer(rate, "Записать"), 0);

  // Rebinding clears what was pending.
  EXPECT_EQ(integer(rate, "ИспользоватьОбъект", {RuntimeValue::from_text("Курс")}), 1);
  EXPECT_EQ(integer(rate, "Удалить"), 0);
  EXPECT_EQ(written.size(), 4u);
}

TEST_F(PeriodicObject, TypesAreAssignedOnlyWhereTheDefinitionLeavesThemOpen) {
  const RuntimeValue loose = create();
  EXPECT_EQ(call(loose, "НазначитьТип", {RuntimeValue::from_text("Число")}).code,
            "periodic-set-type-arity-mismatch");
  EXPECT_EQ(integer(loose, "ИспользоватьОбъект", {RuntimeValue::from_text("Произвольная")}), 1);
  const RuntimeValue mark = create();
  EXPECT_EQ(integer(mark, "ИспользоватьОбъект",
                    {RuntimeValue::from_text("Отметка"),
                     reference_value(value::kind::catalog_reference, good())}),
            1);
  const RuntimeValue price = create();
  EXPECT_EQ(integer(price, "ИспользоватьОбъект",
                    {RuntimeValue::from_text("ЦенаПродажи"),
                     reference_value(value::kind::catalog_reference, good())}),
            1);
  const RuntimeValue rate = bound_rate();
  struct Case {
    const RuntimeValue* object;
    std::vector<RuntimeValue> arguments;
    const char* code;
  };
  const std::vector<Case> cases = {
      {&loose, {RuntimeValue::from_text("Справочник.")}, "set-type-descriptor-unresolved"},
      {&loose, {RuntimeValue::from_text("строка")}, "set-type-descriptor-unresolved"},
      {&loose, {RuntimeValue::from_text("Справочник.Нет")}, "set-type-descriptor-unresolved"},
      {&loose,
       {RuntimeValue::from_text("Число"), RuntimeValue::from_integer(-1)},
       "set-type-size-invalid"},
      {&loose,
       {RuntimeValue::from_text("Число"), RuntimeValue::from_integer(2147483648LL)},
       "set-type-size-invalid"},
      {&rate, {RuntimeValue::from_text("Число")}, "set-type-target-not-dynamic"},
      {&price,
       {RuntimeValue::from_text("Число"), RuntimeValue::from_integer(10),
        RuntimeValue::from_integer(2)},
       "set-type-target-not-dynamic"},
      {&mark, {RuntimeValue::from_text("Документ.Приход")}, "set-type-descriptor-unresolved"},
      {&loose, {RuntimeValue::from_text("Число"), RuntimeValue::from_integer(10)}, "ok"},
      {&mark, {RuntimeValue::from_text("Справочник.Товары")}, "ok"},
      {&mark, {RuntimeValue::from_text("Дата")}, "ok"},
  };
  for (const Case& one : cases) {
    const RuntimeResponse response = call(*one.object, "НазначитьТип", one.arguments);
    EXPECT_EQ(response.code, one.code) << one.arguments[0].text();
  }
  // The constant's type is recorded in the constants context, where it outlives the object.
  const module::AttributeTypeDescription& recorded = constants.types.definitions[1].type;
  EXPECT_EQ(recorded.name, u"Произвольная");
  EXPECT_EQ(recorded.type_name, u"N");
  EXPECT_EQ(recorded.length, 10);
}

}  // namespace
}  // namespace pelmora77::periodic

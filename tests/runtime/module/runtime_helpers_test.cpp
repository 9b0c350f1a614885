// Value conversions, legacy write detection, automation ProgIDs and the small helpers.
#include "runtime/module/runtime_helpers.h"

#include <gtest/gtest.h>

#include "core/value/applied/value_reference.h"
#include "metadata/model/application_model.h"
#include "runtime/module/legacy_write_detection.h"
#include "runtime/module/thread_markers.h"
#include "runtime/module/value_conversions.h"

namespace pelmora77::module {
namespace {

TEST(ValueConversions, IntegersFromValues) {
  struct Case {
    RuntimeValue value;
    int64_t expected;
  };
  const Case cases[] = {
      {RuntimeValue::from_integer(-3), -3},
      {RuntimeValue::from_text("12abc"), 12},
      {RuntimeValue::from_text(" 12"), 0},
      {RuntimeValue::from_text("-9223372036854775808"), INT64_MIN},
      {RuntimeValue::from_text("-92233720368547758080"), 0},
      {RuntimeValue::from_text("9223372036854775808"), 0},
      {RuntimeValue::from_boolean(true), 1},
      {RuntimeValue(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(runtime_value_to_int64(c.value), c.expected);
  EXPECT_EQ(runtime_value_to_text(RuntimeValue::from_boolean(false)), "0");
  EXPECT_EQ(runtime_value_to_text(RuntimeValue::from_text_with_context("ctx", "h")), "h");
}

TEST(ValueConversions, DeclaredTypes) {
  value::V7Value text;
  text.kind = value::kind::string;
  text.text = u"5";
  value::V7Value number;
  number.kind = value::kind::number;
  number.number = u"5";
  value::V7Value undefined = value::make_undefined_v7_value();
  DeclaredType as_number;
  as_number.type_text = u"n";
  EXPECT_FALSE(value_matches_declared_type(as_number, text, nullptr));
  EXPECT_TRUE(value_matches_declared_type(as_number, number, nullptr));
  EXPECT_TRUE(value_matches_declared_type(as_number, undefined, nullptr));
  DeclaredType as_undefined;
  EXPECT_FALSE(value_matches_declared_type(as_undefined, number, nullptr));
  DeclaredType catalog;
  catalog.reference_kind = u"catalog";
  catalog.reference_object = u"Товары";
  value::V7Value reference;
  reference.kind = value::kind::catalog_reference;
  reference.has_reference = true;
  reference.reference.object_kind = u"catalog";
  reference.reference.metadata = u"товары";
  EXPECT_TRUE(value_matches_declared_type(catalog, reference, nullptr));
  reference.reference.metadata = u"Склады";
  EXPECT_FALSE(value_matches_declared_type(catalog, reference, nullptr));
}

TEST(ValueConversions, EmptyValuesOfTypesNamedByText) {
  struct Case {
    const char* type;
    int32_t kind;
  };
  const Case cases[] = {{"Строка", value::kind::string},
                        {"n", value::kind::number},
                        {"DATE", value::kind::date},
                        {"Неопределенный", value::kind::undefined},
                        {"Справочник", value::kind::catalog_reference},
                        {"o", value::kind::document_reference},
                        {"Перечисление", value::kind::enumeration}};
  for (const Case& c : cases) {
    const std::optional<value::V7Value> empty =
        empty_value_of_type(RuntimeValue::from_text(c.type), nullptr);
    ASSERT_TRUE(empty) << c.type;
    EXPECT_EQ(empty->kind, c.kind) << c.type;
  }
  EXPECT_EQ(empty_value_of_type(RuntimeValue::from_text("Справочник"), nullptr)->reference.metadata,
            u"*");
  EXPECT_EQ(empty_value_of_type(RuntimeValue::from_text("Число"), nullptr)->number, u"0");
  EXPECT_FALSE(empty_value_of_type(RuntimeValue::from_text("Справочник.Нет"), nullptr));
  EXPECT_FALSE(empty_value_of_type(RuntimeValue::from_text("Счет"), nullptr));
  EXPECT_FALSE(empty_value_of_type(RuntimeValue(), nullptr));
  DeclaredType letter;
  letter.type_text = u"s";
  EXPECT_EQ(empty_value_of_declared_type(letter, nullptr)->kind, value::kind::string);
}

struct ViewMode {
  ViewMode() : scope(view_mode_active(), true) {}
  ThreadMarkerScope<bool> scope;
};

RuntimeRequest request(int32_t kind, std::string name, std::string member, size_t arguments = 0,
                       bool assigns = false) {
  RuntimeRequest result;
  result.kind = kind;
  result.name = std::move(name);
  result.member = std::move(member);
  result.arguments.resize(arguments);
  result.assigns = assigns;
  return result;
}

TEST(LegacyWriteDetection, OnlyInViewMode) {
  const RuntimeRequest date =
      request(request_kind::object_member, "document.legacy", "ДатаДок", 1, true);
  EXPECT_FALSE(is_legacy_write_request(date));
  ViewMode view;
  struct Case {
    RuntimeRequest request;
    bool forbidden;
  };
  const Case cases[] = {
      {date, true},
      {request(request_kind::global_name, "Записать", "Записать"), true},
      {request(request_kind::global_name, "НазначитьТип", "НазначитьТип", 1), false},
      {request(request_kind::object_member, "catalog.legacy", "НазначитьТип", 1), true},
      {request(request_kind::object_member, "operation.1", "Сумма", 1), true},
      {request(request_kind::object_member, "operation.1", "Субконто", 1), false},
      {request(request_kind::object_member, "operation.1", "Субконто", 2), true},
      {request(request_kind::object_member, "document.legacy", "write"), false},
      {request(request_kind::object_member, "value_table", "Удалить", 1), false},
      {request(request_kind::object_member, "pelmora77.reference.catalog.Товары", "Записать"),
       true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_legacy_write_request(c.request), c.forbidden)
        << c.request.name << "." << c.request.member;
}

TEST(AutomationProgIds, FixedSetFoldedFirst) {
  EXPECT_TRUE(is_allowed_automation_progid("msxml2.xmlhttp.6.0"));
  EXPECT_TRUE(is_allowed_automation_progid("MSXML2.XMLHTTP.6.0"));
  EXPECT_TRUE(is_allowed_automation_progid("vbscript.regexp.55"));
  EXPECT_FALSE(is_allowed_automation_progid("vbscript.regexp.5.5"));
  EXPECT_TRUE(looks_like_automation_progid("Scripting.FileSystemObject"));
  EXPECT_TRUE(looks_like_automation_progid("Excel.Application"));
  EXPECT_FALSE(looks_like_automation_progid("ТаблицаЗначений"));
}

TEST(RuntimeHelpers, Base36AndPriceHandles) {
  EXPECT_EQ(decimal_to_base36(u"35"), "Z");
  EXPECT_EQ(decimal_to_base36(u"36"), "10");
  EXPECT_EQ(decimal_to_base36(u"18446744073709551615"), "3W5E11264SGSF");
  for (const char16_t* bad : {u"", u"000", u"18446744073709551616", u"1a"})
    EXPECT_EQ(decimal_to_base36(bad), "");
  SqlitePriceQueryState state;
  EXPECT_EQ(state.next_statement_id("base"), "sqlite-price/base/1");
  EXPECT_EQ(state.next_statement_id("query"), "sqlite-price/query/2");
  EXPECT_EQ(state.next_statement_id("result"), "sqlite-price/result/3");
}

TEST(RuntimeHelpers, AccountGroupMembership) {
  std::vector<application::AccountDefinition> chart(4);
  chart[0].id = u"1";
  chart[1].id = u"2";
  chart[1].parent = u"1";
  chart[2].id = u"3";
  chart[2].parent = u"2";
  chart[3].id = u"4";  // a cycle with itself through its parent
  chart[3].parent = u"4";
  auto group = [](std::u16string identity) {
    value::V7Value value;
    value.kind = value::kind::account_reference;
    value.has_reference = true;
    value.reference.object_kind = u"account";
    value.reference.metadata = u"Основной";
    value.reference.storage = std::move(identity);
    value.reference.identity_mode = value::identity_mode::storage;
    return value;
  };
  ASSERT_TRUE(
      value::reference_is_well_formed(value::kind::account_reference, group(u"1").reference));
  EXPECT_EQ(account::is_account_in_group(chart, chart[2], group(u"1")), true);
  EXPECT_EQ(account::is_account_in_group(chart, chart[2], group(u"3")), true);
  EXPECT_EQ(account::is_account_in_group(chart, chart[0], group(u"2")), false);
  EXPECT_EQ(account::is_account_in_group(chart, chart[3], group(u"1")), false);
  EXPECT_FALSE(account::is_account_in_group(chart, chart[0], group(u"9")).has_value());
  value::V7Value text;
  text.kind = value::kind::string;
  EXPECT_FALSE(account::is_account_in_group(chart, chart[0], text).has_value());
}

}  // namespace
}  // namespace pelmora77::module

// Retaining and restoring applied values in the run time, and the projection checks.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/applied/v7_value.h"
#include "core/value/applied/value_compare.h"
#include "core/value/applied/value_handle_text.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/bridge/value_projection.h"
#include "core/value/runtime/runtime_value.h"
#include "tests/core/value/value_fixtures.h"

namespace pelmora77::value {
namespace {

using module::RuntimeValue;
using test::account;
using test::boolean_of;
using test::catalog_item;
using test::document_ref;
using test::enumeration_value;
using test::object_of;
using test::scalar_of;

// `r` standing for an applied value of `value_kind`, without payload.
RuntimeValue of_kind(int32_t value_kind, RuntimeValue r = RuntimeValue()) {
  r.set_value_kind(value_kind);
  return r;
}

RuntimeValue text_of_kind(int32_t value_kind, std::string_view text) {
  return of_kind(value_kind, RuntimeValue::from_text(text));
}

RuntimeValue handle_of_kind(int32_t value_kind, std::string_view context, std::string_view text) {
  return of_kind(value_kind, RuntimeValue::from_text_with_context(context, text));
}

// `scalar` in place of the scalar form of `source`, keeping its value kind and payload.
RuntimeValue carrying(RuntimeValue scalar, const RuntimeValue& source) {
  scalar.set_value_kind(source.value_kind());
  scalar.set_typed(source.typed());
  return scalar;
}

V7Value applied_object(int32_t kind, V7Value reference, std::u16string identity) {
  reference.kind = kind;
  reference.object_identity = std::move(identity);
  return reference;
}

// One well-formed value of every kind, with the run-time form its projection must give.
struct RoundTrip {
  V7Value value;
  int32_t runtime_kind;
  std::string text;
  std::string context;
  int64_t integer = 0;
  bool boolean = false;
  bool restores_without_payload = true;
};

std::vector<RoundTrip> every_kind() {
  V7Value subconto = test::reference_value(kind::subconto_kind,
                                           test::storage_reference(u"subconto", u"Goods", u"4"));
  V7Value composite = test::reference_value(kind::composite_reference,
                                            test::storage_reference(u"catalog", u"Goods", u"5"));
  V7Value chart =
      test::reference_value(kind::account_chart, test::storage_reference(u"chart", u"Main", u"6"));
  V7Value presented = scalar_of(kind::string, u"строка");
  set_presentation_text(presented, u"shown");
  return {
      {make_undefined_v7_value(), 0, "", ""},
      {set_empty_v7_value(), 0, "", ""},
      {scalar_of(kind::scalar, u"scalar"), 3, "scalar", ""},
      {presented, 3, "строка", ""},
      {scalar_of(kind::date, u"2024-02-29 10:11:12"), 3, "2024-02-29 10:11:12", ""},
      {scalar_of(kind::number, u"12"), 1, "", "", 12},
      {boolean_of(true), 2, "", "", 0, true},
      {catalog_item(u"Goods", u"dbf-id:01"), 4, "dbf-id:01", "pelmora77.reference.catalog.Goods", 0,
       false, false},
      {applied_object(kind::catalog_object, catalog_item(u"Goods", u"dbf-id:01"), u"obj/1"), 4,
       "obj/1", "pelmora77.reference.catalog.Goods", 0, false, false},
      {document_ref(u"dbf-id:02"), 4, "dbf-id:02", "pelmora77.reference.document.Invoice", 0, false,
       false},
      {applied_object(kind::document_object, document_ref(u"dbf-id:02"), u"obj/2"), 4, "obj/2",
       "pelmora77.reference.document.Invoice", 0, false, false},
      {enumeration_value(u"Colors", u"Red"), 4, "Red", "pelmora77.reference.enumeration.Colors", 0,
       false, false},
      {account(u"41 0 1"), 4, "41 0 1", "pelmora77.reference.account.Main", 0, false, false},
      {subconto, 4, "4", "pelmora77.reference.subconto.Goods", 0, false, false},
      {object_of(kind::accounting_totals, u"t/1"), 4, "t/1", "БухгалтерскиеИтоги"},
      {object_of(kind::value_list, u"l/1"), 4, "l/1", "value_list"},
      {object_of(kind::value_table, u"v/1"), 4, "v/1", "value_table"},
      {object_of(kind::query, u"q/1"), 4, "q/1", "query"},
      {scalar_of(kind::text, u"text"), 3, "text", ""},
      {object_of(kind::table_document, u"d/1"), 4, "d/1", "table_document"},
      {object_of(kind::external_component, u"e/1"), 4, "e/1", "external_component"},
      {composite, 4, "5", "pelmora77.reference.catalog.Goods", 0, false, false},
      {object_of(kind::accounting_operation, u"o/1"), 4, "o/1", "Операция"},
      {object_of(kind::accounting_posting, u"p/1"), 4, "p/1", "Проводка"},
      {object_of(kind::periodic_attribute, u"a/1"), 4, "a/1", "periodic_attribute"},
      {object_of(kind::table_section, u"s/1"), 4, "s/1", "table_section"},
      {chart, 4, "6", "pelmora77.reference.chart.Main", 0, false, false},
  };
}

TEST(ValueBridge, EveryKindRoundTrips) {
  const std::vector<RoundTrip> cases = every_kind();
  ASSERT_EQ(cases.size(), 27u);
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(value_kind_name(c.value.kind));
    RuntimeValue retained;
    std::string error = "stale";
    ASSERT_TRUE(retain_v7_value(c.value, &retained, &error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(retained.kind(), c.runtime_kind);
    EXPECT_EQ(retained.value_kind(), c.value.kind);
    EXPECT_EQ(retained.text(), c.text);
    EXPECT_EQ(retained.context(), c.context);
    EXPECT_EQ(retained.integer(), c.integer);
    EXPECT_EQ(retained.boolean(), c.boolean);
    ASSERT_TRUE(retained.typed());

    V7Value restored;
    ASSERT_TRUE(restore_v7_value(retained, &restored, &error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_TRUE(v7_values_equal(restored, c.value));
    EXPECT_EQ(restored.presentation, c.value.presentation);
    EXPECT_EQ(restored.reference, c.value.reference);
    EXPECT_EQ(restored.object_identity, c.value.object_identity);

    V7Value scratch;
    EXPECT_EQ(restore_typed_v7_value(retained, scratch, &error), retained.typed().get());

    // Without its payload the scalar form alone must restore an equal value where it can.
    RuntimeValue bare = retained;
    bare.set_typed(nullptr);
    V7Value rebuilt;
    const bool rebuilt_ok = restore_v7_value(bare, &rebuilt, &error);
    EXPECT_EQ(rebuilt_ok, c.restores_without_payload) << error;
    if (rebuilt_ok) {
      EXPECT_TRUE(v7_values_equal(rebuilt, c.value));
      EXPECT_EQ(rebuilt.object_identity, c.value.object_identity);
    } else {
      EXPECT_EQ(error, "runtime-value-typed-payload-missing");
    }
  }
}

TEST(ValueBridge, RetainedScalarForms) {
  struct Case {
    V7Value value;
    int32_t runtime_kind;
    int64_t integer;
    std::string text;
  };
  const std::vector<Case> cases = {
      {scalar_of(kind::number, u"12"), 1, 12, ""},
      {scalar_of(kind::number, u"-5"), 1, -5, ""},
      {scalar_of(kind::number, u"12.50"), 3, 0, "12.50"},
      {scalar_of(kind::number, u"12.0"), 3, 0, "12.0"},
      {scalar_of(kind::number, u"-9223372036854775808"), 1, std::numeric_limits<int64_t>::min(),
       ""},
      {scalar_of(kind::number, u"9223372036854775808"), 3, 0, "9223372036854775808"},
      {scalar_of(kind::number, u"12345678901234567890"), 3, 0, "12345678901234567890"},
      {scalar_of(kind::string, u"12"), 3, 0, "12"},  // only numbers become integers
      {scalar_of(kind::date, u""), 3, 0, ""},
      {scalar_of(kind::text,
                 u"a\xD800"
                 u"b"),
       3, 0,
       "a\xEF\xBF\xBD"
       "b"},
  };
  for (const Case& c : cases) {
    RuntimeValue r;
    ASSERT_TRUE(retain_v7_value(c.value, &r)) << r.text();
    EXPECT_EQ(r.kind(), c.runtime_kind) << c.text;
    EXPECT_EQ(r.integer(), c.integer) << c.text;
    EXPECT_EQ(r.text(), c.text);
  }
}

TEST(ValueBridge, ProjectionFailureCodes) {
  struct Case {
    const char* name;
    V7Value value;
    std::string code;
  };
  auto with = [](V7Value v, auto change) {
    change(v);
    return v;
  };
  V7Value stray = scalar_of(kind::string, u"x");
  stray.reference = test::storage_reference(u"catalog", u"Goods", u"7");
  stray.reference.logical = u"L";
  const V7Value list = object_of(kind::value_list, u"l/1");
  const std::vector<Case> cases = {
      {"stray reference", stray,
       "runtime-value-reference-payload-unexpected;kind=4;object-kind=catalog;metadata=Goods;"
       "storage=7;logical=L"},
      {"kind 0", V7Value(), "runtime-value-kind-unsupported"},
      {"kind 28", with(V7Value(), [](V7Value& v) { v.kind = 28; }),
       "runtime-value-kind-unsupported"},
      {"negative kind", with(V7Value(), [](V7Value& v) { v.kind = -3; }),
       "runtime-value-kind-unsupported"},
      {"undefined with text", with(make_undefined_v7_value(), [](V7Value& v) { v.text = u"x"; }),
       "runtime-value-empty-payload-invalid"},
      {"empty with boolean", with(set_empty_v7_value(), [](V7Value& v) { v.boolean = true; }),
       "runtime-value-empty-payload-invalid"},
      {"empty with identity",
       with(set_empty_v7_value(), [](V7Value& v) { v.object_identity = u"x"; }),
       "runtime-value-empty-payload-invalid"},
      {"string with number",
       with(scalar_of(kind::string, u"x"), [](V7Value& v) { v.number = u"1"; }),
       "runtime-value-scalar-payload-invalid"},
      {"string with a reference flag",
       with(scalar_of(kind::string, u"x"), [](V7Value& v) { v.has_reference = true; }),
       "runtime-value-scalar-payload-invalid"},
      {"30th of February", scalar_of(kind::date, u"2024-02-30 00:00:00"),
       "runtime-value-date-invalid"},
      {"date without time", scalar_of(kind::date, u"2024-02-03"), "runtime-value-date-invalid"},
      {"date with text",
       with(scalar_of(kind::date, u"2024-02-03 00:00:00"), [](V7Value& v) { v.text = u"x"; }),
       "runtime-value-date-invalid"},
      {"empty number", scalar_of(kind::number, u""), "runtime-value-number-invalid"},
      {"number text", scalar_of(kind::number, u"1e3"), "runtime-value-number-invalid"},
      {"number with date",
       with(scalar_of(kind::number, u"1"), [](V7Value& v) { v.date = u"2024-02-03 00:00:00"; }),
       "runtime-value-number-invalid"},
      {"boolean with text", with(boolean_of(true), [](V7Value& v) { v.text = u"1"; }),
       "runtime-value-boolean-payload-invalid"},
      {"reference flag missing",
       with(catalog_item(u"Goods", u"1"), [](V7Value& v) { v.has_reference = false; }),
       "runtime-value-reference-payload-unexpected;kind=8;object-kind=catalog;metadata=Goods;"
       "storage=1;logical="},
      {"reference kind without reference",
       with(V7Value(), [](V7Value& v) { v.kind = kind::catalog_reference; }),
       "runtime-value-reference-invalid"},
      {"ill-formed reference",
       with(catalog_item(u"Goods", u"1"), [](V7Value& v) { v.reference.object_kind = u"doc"; }),
       "runtime-value-reference-invalid"},
      {"reference with text",
       with(catalog_item(u"Goods", u"1"), [](V7Value& v) { v.text = u"shown"; }),
       "runtime-value-reference-payload-invalid"},
      {"reference with identity",
       with(catalog_item(u"Goods", u"1"), [](V7Value& v) { v.object_identity = u"o"; }),
       "runtime-value-reference-payload-invalid"},
      {"object without identity",
       applied_object(kind::catalog_object, catalog_item(u"Goods", u"1"), u""),
       "runtime-value-object-identity-invalid"},
      {"object of the empty reference",
       applied_object(kind::catalog_object,
                      with(catalog_item(u"Goods", u""),
                           [](V7Value& v) {
                             v.reference.empty = true;
                             v.reference.identity_mode = 0;
                           }),
                      u"o"),
       "runtime-value-object-identity-invalid"},
      {"process object without identity", object_of(kind::value_list, u""),
       "runtime-value-process-object-invalid"},
      {"process object with text", with(list, [](V7Value& v) { v.text = u"x"; }),
       "runtime-value-process-object-invalid"},
      {"process object with a reference",
       with(list,
            [](V7Value& v) {
              v.has_reference = true;
              v.reference = test::storage_reference(u"catalog", u"Goods", u"1");
            }),
       "runtime-value-process-object-invalid"},
      {"periodic attribute without identity", object_of(kind::periodic_attribute, u""),
       "runtime-value-periodic-attribute-invalid"},
      {"text with number", with(scalar_of(kind::text, u"x"), [](V7Value& v) { v.number = u"1"; }),
       "runtime-value-text-payload-invalid"},
      {"text object with text",
       with(scalar_of(kind::text, u"x"), [](V7Value& v) { v.object_identity = u"o"; }),
       "runtime-value-text-object-payload-invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RuntimeValue out = RuntimeValue::from_integer(99);
    std::string error;
    EXPECT_FALSE(retain_v7_value(c.value, &out, &error));
    EXPECT_EQ(error, c.code);
    EXPECT_EQ(out.integer(), 99);  // untouched
    bool matched = true;
    error.clear();
    EXPECT_FALSE(
        verify_v7_projection(c.value, ProjectionCheck{matched, out, c.value.kind}, &error));
    EXPECT_EQ(error, c.code);
  }
  std::string error;
  EXPECT_FALSE(retain_v7_value(make_undefined_v7_value(), nullptr, &error));
  EXPECT_EQ(error, "runtime-value-target-null");
}

TEST(ValueBridge, TextObjectIsAHandle) {
  RuntimeValue r;
  ASSERT_TRUE(retain_v7_value(object_of(kind::text, u"txt/1"), &r));
  EXPECT_EQ(r.kind(), 4);
  EXPECT_EQ(r.text(), "txt/1");
  EXPECT_EQ(r.context(), "text");
  r.set_typed(nullptr);
  V7Value restored;
  std::string error;
  EXPECT_FALSE(restore_v7_value(r, &restored, &error));  // kind 19 has no language type name
  EXPECT_EQ(error, "runtime-value-typed-payload-missing");
}

TEST(ValueBridge, RestoreWithoutPayload) {
  struct Case {
    const char* name;
    RuntimeValue value;
    std::string code;  // empty for success
    int32_t kind = 0;
    std::u16string payload = {};  // number, date, text or identity
  };
  const std::vector<Case> cases = {
      {"integer 12 as text", text_of_kind(6, "12"), "runtime-value-projection-mismatch"},
      {"number 12.5", text_of_kind(6, "12.5"), "", 6, u"12.5"},
      {"integer", RuntimeValue::from_integer(-42), "", 6, u"-42"},
      {"smallest integer", RuntimeValue::from_integer(std::numeric_limits<int64_t>::min()), "", 6,
       u"-9223372036854775808"},
      {"integer of another kind", of_kind(3, RuntimeValue::from_integer(1)),
       "runtime-value-typed-payload-missing"},
      {"empty", of_kind(2), "", 2, u""},
      {"undefined", RuntimeValue(), "", 1, u""},
      {"kind 0 of a string", of_kind(3), "runtime-value-typed-payload-missing"},
      {"30th of February", text_of_kind(5, "2024-02-30 00:00:00"), "runtime-value-date-invalid"},
      {"date", text_of_kind(5, "2024-02-29 00:00:00"), "", 5, u"2024-02-29 00:00:00"},
      {"number text that is no number", text_of_kind(6, "abc"), "runtime-value-number-invalid"},
      {"overlong UTF-8", text_of_kind(4, "\xC0\x80"), "runtime-value-utf8-invalid"},
      {"string", text_of_kind(4, "строка"), "", 4, u"строка"},
      {"text of a reference kind", text_of_kind(8, "1"), "runtime-value-typed-payload-missing"},
      {"boolean", RuntimeValue::from_boolean(true), "", 7, u"1"},
      {"boolean of another kind", of_kind(6, RuntimeValue::from_boolean(true)),
       "runtime-value-typed-payload-missing"},
      {"value list handle", handle_of_kind(16, "value_list", "l/1"), "", 16, u"l/1"},
      {"handle with another context word", handle_of_kind(16, "list", "l/1"), "", 16, u"l/1"},
      {"handle without identity", handle_of_kind(16, "value_list", ""),
       "runtime-value-typed-payload-missing"},
      {"handle with invalid UTF-8", handle_of_kind(16, "value_list", "\xFF"),
       "runtime-value-utf8-invalid"},
      {"reference handle", handle_of_kind(8, "pelmora77.reference.catalog.G", "1"),
       "runtime-value-typed-payload-missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    V7Value out = scalar_of(kind::string, u"untouched");
    std::string error = "stale";
    const bool ok = restore_v7_value(c.value, &out, &error);
    EXPECT_EQ(ok, c.code.empty());
    EXPECT_EQ(error, c.code);
    if (!ok) {
      EXPECT_EQ(out.text, u"untouched");
      continue;
    }
    EXPECT_EQ(out.kind, c.kind);
    const std::u16string payload =
        c.kind == kind::value_list ? out.object_identity : out.scalar_text();
    EXPECT_EQ(payload, c.payload);
  }
  std::string error;
  EXPECT_FALSE(restore_v7_value(RuntimeValue(), nullptr, &error));
  EXPECT_EQ(error, "v7-value-target-null");
}

TEST(ValueBridge, PayloadMustMatchTheScalarForm) {
  RuntimeValue r;
  ASSERT_TRUE(retain_v7_value(catalog_item(u"Goods", u"1"), &r));
  struct Change {
    const char* name;
    void (*apply)(RuntimeValue&);
  };
  const std::vector<Change> changes = {
      {"text",
       [](RuntimeValue& v) {
         v = carrying(RuntimeValue::from_text_with_context(v.context(), "2"), v);
       }},
      {"context",
       [](RuntimeValue& v) {
         v = carrying(
             RuntimeValue::from_text_with_context("pelmora77.reference.catalog.Other", v.text()),
             v);
       }},
      {"value kind", [](RuntimeValue& v) { v.set_value_kind(kind::composite_reference); }},
      {"kind", [](RuntimeValue& v) { v = carrying(RuntimeValue::from_text(v.text()), v); }},
      {"integer", [](RuntimeValue& v) { v = carrying(RuntimeValue::from_integer(1), v); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    RuntimeValue changed = r;
    change.apply(changed);
    V7Value out;
    std::string error;
    EXPECT_FALSE(restore_v7_value(changed, &out, &error));
    EXPECT_EQ(error, "runtime-value-projection-mismatch");
    V7Value scratch;
    EXPECT_EQ(restore_typed_v7_value(changed, scratch, &error), nullptr);
    EXPECT_EQ(error, "runtime-value-projection-mismatch");
  }
  // A handle of a process object keeps its payload with any context word.
  RuntimeValue list;
  ASSERT_TRUE(retain_v7_value(object_of(kind::value_list, u"l/1"), &list));
  list = carrying(RuntimeValue::from_text_with_context("storage-word", list.text()), list);
  V7Value out;
  EXPECT_TRUE(restore_v7_value(list, &out));
  // A payload that is itself inconsistent gives its own code.
  RuntimeValue broken = text_of_kind(4, "x");
  broken.set_typed(make_shared_v7_value(scalar_of(kind::number, u"x")));
  std::string error;
  EXPECT_FALSE(restore_v7_value(broken, &out, &error));
  EXPECT_EQ(error, "runtime-value-number-invalid");
  // Without a payload restore_typed fills the scratch value.
  V7Value scratch;
  EXPECT_EQ(restore_typed_v7_value(text_of_kind(4, "x"), scratch, &error), &scratch);
  EXPECT_EQ(scratch.text, u"x");
}

TEST(ValueBridge, DeepCopyOfThePayload) {
  RuntimeValue r;
  ASSERT_TRUE(retain_v7_value(scalar_of(kind::string, u"x"), &r));
  RuntimeValue shared = r;
  EXPECT_EQ(shared.typed(), r.typed());
  r.set_copy_typed_deep(true);
  RuntimeValue deep = r;
  EXPECT_NE(deep.typed(), r.typed());
  EXPECT_EQ(deep.typed()->text, u"x");
  EXPECT_FALSE(deep.copy_typed_deep());
  RuntimeValue assigned;
  assigned = r;
  EXPECT_NE(assigned.typed(), r.typed());
  EXPECT_FALSE(assigned.copy_typed_deep());
  RuntimeValue moved = std::move(r);
  EXPECT_TRUE(moved.copy_typed_deep());
}

TEST(ValueBridge, HandleTexts) {
  Reference r = test::storage_reference(u"document", u"Invoice", u"1");
  EXPECT_EQ(reference_identity_text(r), "pelmora77.reference.document.Invoice");
  r.type_scope = u"Invoice";
  EXPECT_EQ(reference_identity_text(r), "pelmora77.reference.document.Invoice");
  r.type_scope = u"Счёт";
  const std::string identity = reference_identity_text(r);
  EXPECT_EQ(identity, "pelmora77.reference.document.Invoice.Счёт");
  EXPECT_TRUE(reference_identity_text_equals(r, identity));
  EXPECT_FALSE(reference_identity_text_equals(r, identity + "x"));
  EXPECT_FALSE(reference_identity_text_equals(r, "pelmora77.reference.document.Invoice"));
  EXPECT_EQ(object_kind_type_name(kind::catalog_reference), nullptr);
  EXPECT_EQ(object_kind_type_name(kind::text), nullptr);
  EXPECT_STREQ(object_kind_type_name(kind::accounting_totals), "БухгалтерскиеИтоги");
  EXPECT_EQ(reference_key_text(enumeration_value(u"E", u"")), u"");
}

}  // namespace
}  // namespace pelmora77::value

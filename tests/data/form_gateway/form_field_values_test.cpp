// Typed input of form fields by the field's kind with the form's limits, field values as the
// language sees them, and the reference value of a record's object.
#include <gtest/gtest.h>

#include "core/value/applied/value_date_number.h"
#include "data/form_gateway/form_field_values.h"

namespace pelmora77::application {
namespace form_field_values_test {

FieldEntry field_of_kind(int32_t kind) {
  FieldEntry entry;
  entry.value.kind = kind;
  return entry;
}

FieldEntry date_field(const char16_t* date) {
  FieldEntry entry;
  entry.value.kind = value::kind::date;
  entry.value.date = date;
  return entry;
}

TEST(FormFieldValues, TypedInputFollowsTheFieldKindAndTheFormLimits) {
  struct Case {
    const char* name;
    FieldEntry field;
    std::u16string text;
    int32_t length;
    int32_t precision;
    std::string code;       // empty: accepted
    std::u16string result;  // the value's text when accepted
  };
  const Case cases[] = {
      {"comma decimal", field_of_kind(value::kind::number), u"12,50", 10, 2, "", u"12.5"},
      {"too precise", field_of_kind(value::kind::number), u"12,50", 10, 1,
       "form-number-precision-exceeded", u""},
      {"blank number", field_of_kind(value::kind::number), u" \t", 10, 2, "", u"0"},
      {"empty number", field_of_kind(value::kind::number), u"", 0, -1, "", u"0"},
      {"too many digits", field_of_kind(value::kind::number), u"1.5", 1, -1,
       "form-number-length-exceeded", u""},
      {"not a number", field_of_kind(value::kind::number), u"12a", 0, -1, "form-number-invalid",
       u""},
      {"cyrillic number", field_of_kind(value::kind::number), u"1З", 0, -1, "form-number-not-ascii",
       u""},
      {"true", field_of_kind(value::kind::boolean), u"true", 0, -1, "form-boolean-invalid", u""},
      {"one", field_of_kind(value::kind::boolean), u"1", 0, -1, "", u"1"},
      {"eleven of ten", field_of_kind(value::kind::string), u"абвгдежзий", 9, -1,
       "form-string-length-exceeded", u""},
      {"any length", field_of_kind(value::kind::string), u"абвгдежзийк", 0, -1, "", u"абвгдежзийк"},
      {"scalar text", field_of_kind(value::kind::scalar), u"код", 3, -1, "", u"код"},
      {"bad date", date_field(u"2024-02-01 13:45:10"), u"31.02.2024", 0, -1, "form-date-invalid",
       u""},
      {"cyrillic date", date_field(u"2024-02-01 13:45:10"), u"01.02.2024г", 0, -1,
       "form-date-not-ascii", u""},
      {"same day keeps time", date_field(u"2024-02-01 13:45:10"), u"01.02.2024", 0, -1, "",
       u"2024-02-01 13:45:10"},
      {"other day", date_field(u"2024-02-02 13:45:10"), u"01.02.2024", 0, -1, "",
       u"2024-02-01 00:00:00"},
      {"two-digit year", date_field(u""), u"01.02.49", 0, -1, "", u"2049-02-01 00:00:00"},
      {"empty date", date_field(u"2024-02-01 13:45:10"), u"", 0, -1, "", u"0001-01-01 00:00:00"},
      {"reference", field_of_kind(value::kind::catalog_reference), u"x", 0, -1,
       "form-scalar-kind-not-editable", u""},
      {"enumeration", field_of_kind(value::kind::enumeration), u"x", 0, -1,
       "form-scalar-kind-not-editable", u""},
  };
  for (const Case& c : cases) {
    const FormScalarInput input = parse_form_scalar_input(c.field, c.text, c.length, c.precision);
    EXPECT_EQ(input.code, c.code) << c.name;
    EXPECT_EQ(input.ok, c.code.empty()) << c.name;
    if (!input.ok) {
      EXPECT_EQ(input.typed.kind, value::kind::none) << c.name;
      continue;
    }
    EXPECT_EQ(v7value_text(input.typed), c.result) << c.name;
    EXPECT_EQ(input.typed.kind, c.field.value.kind) << c.name;
    EXPECT_EQ(input.value.value_kind(), c.field.value.kind) << c.name;
  }
}

TEST(FormFieldValues, DisplayTextsShowWhatWasTypedOrTheDate) {
  const FormScalarInput number =
      parse_form_scalar_input(field_of_kind(value::kind::number), u"12,5", 0, -1);
  EXPECT_EQ(number.typed.presentation.primary, u"12,5");
  EXPECT_TRUE(number.typed.presentation.resolved);
  const FormScalarInput date = parse_form_scalar_input(date_field(u""), u"2024-02-01", 0, -1);
  ASSERT_TRUE(date.ok);
  EXPECT_EQ(date.typed.presentation.primary, u"01.02.2024");
  EXPECT_EQ(date.typed.presentation.tertiary, u"01.02.2024");
  const FormScalarInput empty = parse_form_scalar_input(date_field(u""), u"", 0, -1);
  EXPECT_TRUE(empty.typed.presentation.primary.empty());
}

TEST(FormFieldValues, TheLanguageSeesBooleansAsNumbersAndRecordsAsReferences) {
  FieldEntry flag = field_of_kind(value::kind::boolean);
  flag.value.boolean = true;
  const module::RuntimeValue one = form_field_to_value(flag);
  EXPECT_EQ(one.kind(), module::runtime_kind::integer);
  EXPECT_EQ(one.integer(), 1);
  EXPECT_EQ(one.value_kind(), value::kind::number);

  FieldEntry broken = field_of_kind(value::kind::catalog_reference);  // no reference held
  broken.value.has_reference = true;
  const module::RuntimeValue undefined = form_field_to_value(broken);
  EXPECT_EQ(undefined.kind(), module::runtime_kind::none);
  EXPECT_EQ(undefined.value_kind(), value::kind::undefined);

  ObjectSessionRecord record;
  record.object_kind = u"document";
  record.metadata_id = u"50";
  EXPECT_FALSE(record_reference_value(record).has_value());  // not stored yet
  record.storage_id = u"dbf-id:41";
  const std::optional<module::RuntimeValue> reference = record_reference_value(record);
  ASSERT_TRUE(reference.has_value());
  EXPECT_EQ(reference->value_kind(), value::kind::document_reference);
  ASSERT_NE(reference->typed(), nullptr);
  EXPECT_EQ(reference->typed()->reference.type_scope, u"50");
  EXPECT_FALSE(key_reference_value({u"journal", u"Основной", u"dbf-id:41", u""}).has_value());
  EXPECT_TRUE(key_reference_value({u"catalog", u"20", u"dbf-id:41", u""}).has_value());
}

}  // namespace form_field_values_test
}  // namespace pelmora77::application

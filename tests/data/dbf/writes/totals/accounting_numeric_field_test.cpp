#include "data/dbf/writes/totals/accounting_numeric_field.h"

#include <gtest/gtest.h>

#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using own_document_storage::Image;
using test::error_of;
using test::TempDir;
using test::wide;

// AMOUNT N(10,2), QTY N(12,3), NAME C(5).
std::unique_ptr<Image> accounting_numeric_image(const TempDir& dir) {
  test::DbfSpec spec;
  spec.fields = {{"AMOUNT", 'N', 10, 2}, {"QTY", 'N', 12, 3}, {"NAME", 'C', 5}};
  spec.rows = {{false, {"      0.00", "       0.000", "x"}}};
  test::write_dbf(dir / "NUM.DBF", spec);
  return own_document_storage::parse_dbf_record_layout(wide(dir / "NUM.DBF"));
}

value::V7Value accounting_number_value(const std::u16string& text) {
  value::V7Value value;
  value.kind = value::kind::number;
  value.number = text;
  return value;
}

value::V7Value accounting_string_value(const std::u16string& text) {
  value::V7Value value;
  value.kind = value::kind::string;
  value.text = text;
  return value;
}

TEST(AccountingNumericField, TheConfigurationNarrowsTheFieldOrIsRefused) {
  TempDir dir;
  auto image = accounting_numeric_image(dir);
  struct Case {
    const char* field;
    const char* length;
    const char* precision;
    uint32_t width;
    uint32_t decimals;
    const char* error;
  };
  const Case cases[] = {
      {"AMOUNT", "", "", 10, 2, ""},
      {"AMOUNT", "8", "4", 8, 2, ""},   // more decimals than the field has: the field's
      {"AMOUNT", "x", "1", 10, 1, ""},  // a text that is no number configures nothing
      {"AMOUNT", "10", "0", 10, 0, ""},
      {"AMOUNT", "11", "", 0, 0, "accounting numeric length exceeds DBF field: Sum"},
      {"AMOUNT", "0", "", 0, 0, "accounting numeric length is invalid: Sum"},
      {"AMOUNT", "", "-1", 0, 0, "accounting numeric precision is invalid: Sum"},
      {"NAME", "", "", 0, 0, "accounting numeric field is not DBF numeric: NAME"},
      {"NONE", "", "", 0, 0, "missing DBF field: NONE"},
  };
  for (const Case& c : cases) {
    const std::string label = std::string(c.field) + "/" + c.length + "/" + c.precision;
    if (*c.error != '\0') {
      EXPECT_EQ(error_of([&] {
                  accounting_numeric_field(*image, c.field, c.length, c.precision, "Sum");
                }),
                c.error)
          << label;
      continue;
    }
    const AccountingNumericField field =
        accounting_numeric_field(*image, c.field, c.length, c.precision, "Sum");
    EXPECT_EQ(field.effective.width, c.width) << label;
    EXPECT_EQ(field.effective.decimals, c.decimals) << label;
    EXPECT_EQ(field.attribute, "Sum") << label;
  }
}

TEST(AccountingNumericField, ValuesAreRoundedToTheEffectiveShapeAndStoredInTheField) {
  TempDir dir;
  auto image = accounting_numeric_image(dir);
  const AccountingNumericField plain = accounting_numeric_field(*image, "AMOUNT", "", "", "Sum");
  const AccountingNumericField narrowed =
      accounting_numeric_field(*image, "QTY", "6", "1", "Count");
  struct Case {
    const AccountingNumericField* spec;
    value::V7Value value;
    const char* decimal;
    const char* text;
  };
  const Case cases[] = {
      {&plain, accounting_number_value(u"12.345"), "12.35", "     12.35"},
      {&plain, accounting_string_value(u" 7 "), "7.00", "      7.00"},
      {&plain, accounting_number_value(u"-0.004"), "0.00", "     -0.00"},
      {&narrowed, accounting_number_value(u"2.25"), "2.3", "       2.300"},
      {&narrowed, accounting_number_value(u"-0.04"), "0.0", "      -0.000"},
  };
  for (const Case& c : cases) {
    const auto [decimal, text] = normalize_accounting_numeric(*c.spec, c.value);
    EXPECT_EQ(value::format_decimal(decimal), c.decimal) << c.text;
    EXPECT_EQ(text, c.text) << c.text;
  }
}

TEST(AccountingNumericField, BadOrOversizedValuesNameTheAttribute) {
  TempDir dir;
  auto image = accounting_numeric_image(dir);
  const AccountingNumericField plain = accounting_numeric_field(*image, "AMOUNT", "", "", "Sum");
  const AccountingNumericField narrowed =
      accounting_numeric_field(*image, "QTY", "4", "1", "Count");
  EXPECT_EQ(error_of([&] { normalize_accounting_numeric(plain, accounting_string_value(u"1,5")); }),
            "accounting numeric field is invalid: Sum;kind=string;decimal-length=0;"
            "scalar-length=3;comma=1;exponent=0");
  EXPECT_EQ(error_of([&] { normalize_accounting_numeric(plain, accounting_string_value(u"1e3")); }),
            "accounting numeric field is invalid: Sum;kind=string;decimal-length=0;"
            "scalar-length=3;comma=0;exponent=1");
  EXPECT_EQ(error_of([&] {
              normalize_accounting_numeric(plain, accounting_number_value(u"12345678.9"));
            }),
            "accounting numeric value exceeds DBF field: Sum");
  EXPECT_EQ(
      error_of([&] { normalize_accounting_numeric(narrowed, accounting_number_value(u"123.4")); }),
      "accounting numeric value exceeds DBF field: Count");
}

}  // namespace
}  // namespace pelmora77::data

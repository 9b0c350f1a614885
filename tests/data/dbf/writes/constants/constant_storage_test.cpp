// The stored texts of constant and periodic attribute values, and the 1SCONST layout check.
#include "data/dbf/writes/constants/constant_storage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/value/applied/v7_value.h"
#include "metadata/model/application_model.h"
#include "metadata/model/type_names.h"
#include "storage/images/dbf_storage_image.h"
#include "tests/data/dbf/writes/constants/constants_table_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {
namespace constant_storage_cases {

using own_document_storage::Image;
using test::error_of;
using test::TempDir;
using test::wide;
using test::constants_table::confirmed_columns;
using test::constants_table::write_constants_table;

ConstantValueDefinition scalar_constant(const char16_t* type_name) {
  ConstantValueDefinition definition;
  definition.type_name = type_name;
  return definition;
}

ConstantValueDefinition typed_constant(const char16_t* kind, const char16_t* metadata_id) {
  ConstantValueDefinition definition;
  definition.type_name = kind == std::u16string(u"catalog") ? u"B" : u"";
  definition.typed_kind = kind;
  definition.metadata_id = metadata_id;
  definition.typed = true;
  return definition;
}

value::V7Value text_value(int32_t kind, const char16_t* text) {
  value::V7Value value;
  value.kind = kind;
  value.text = text;
  return value;
}

value::V7Value number_value(const char16_t* number) {
  value::V7Value value;
  value.kind = value::kind::number;
  value.number = number;
  return value;
}

value::V7Value date_value(const char16_t* date) {
  value::V7Value value;
  value.kind = value::kind::date;
  value.date = date;
  return value;
}

value::V7Value boolean_value(bool flag) {
  value::V7Value value;
  value.kind = value::kind::boolean;
  value.boolean = flag;
  return value;
}

value::V7Value reference_value(int32_t kind, const char16_t* word, const char16_t* metadata,
                               const char16_t* storage, const char16_t* logical = u"") {
  value::V7Value value;
  value.kind = kind;
  value.has_reference = true;
  value.reference.object_kind = word;
  value.reference.metadata = metadata;
  value.reference.storage = storage;
  value.reference.logical = logical;
  value.reference.identity_mode =
      std::u16string(storage).empty() ? value::identity_mode::none : value::identity_mode::storage;
  value.reference.empty = std::u16string(storage).empty() && std::u16string(logical).empty();
  return value;
}

// "dbf-id:" of the 9 bytes "     7   ".
constexpr char16_t kElementSeven[] = u"dbf-id:202020202037202020";

class ConstantStorageTest : public ::testing::Test {
 protected:
  // Each table in a folder of its own: an open image keeps its file open, and Windows refuses
  // to replace an open file.
  std::unique_ptr<Image> table(std::vector<test::DbfFieldSpec> columns = confirmed_columns()) {
    const std::filesystem::path folder = dir_ / ("table" + std::to_string(++tables_));
    std::filesystem::create_directories(folder);
    write_constants_table(folder, {}, false, std::move(columns));
    return own_document_storage::parse_dbf_record_layout(wide(folder / "1SCONST.DBF"));
  }
  int tables_ = 0;
  TempDir dir_;
};

TEST_F(ConstantStorageTest, LayoutIsCheckedColumnByColumnInOrder) {
  EXPECT_EQ(error_of([&] { check_constant_storage_layout(*table()); }), "");
  std::unique_ptr<Image> confirmed = table();
  EXPECT_EQ(check_constant_storage_column(*confirmed, "VALUE", 'C', 23), 3u);

  struct Case {
    const char* column;
    char type;
    uint16_t width;
    bool drop;
    const char* error;
  };
  const Case cases[] = {
      {"VALUE", 'C', 20, false, "1SCONST schema is not the confirmed Marlo layout: VALUE"},
      {"DATE", 'C', 8, false, "1SCONST schema is not the confirmed Marlo layout: DATE"},
      // ID holds the 4-character identity; a wider column would not match the platform's key.
      {"ID", 'C', 9, false, "1SCONST schema is not the confirmed Marlo layout: ID"},
      {"TVALUE", 'C', 3, true, "missing DBF field: TVALUE"},
  };
  for (const Case& c : cases) {
    std::vector<test::DbfFieldSpec> columns;
    for (test::DbfFieldSpec column : confirmed_columns()) {
      if (column.name == c.column) {
        if (c.drop) continue;
        column.type = c.type;
        column.length = c.width;
      }
      columns.push_back(column);
    }
    EXPECT_EQ(error_of([&] { check_constant_storage_layout(*table(columns)); }), c.error)
        << c.column;
  }
  // PARTNO is checked before VALUE: the first mismatch in the table's order is reported.
  std::vector<test::DbfFieldSpec> two_wrong = confirmed_columns();
  two_wrong[3].length = 20;  // VALUE
  two_wrong[9].length = 2;   // PARTNO
  EXPECT_EQ(error_of([&] { check_constant_storage_layout(*table(two_wrong)); }),
            "1SCONST schema is not the confirmed Marlo layout: PARTNO");
}

TEST(ConstantValueText, ScalarsStoreTheirTextsOrTheRefusalCode) {
  struct Case {
    const char* what;
    ConstantValueDefinition definition;
    value::V7Value value;
    std::optional<std::string> text;
    std::u16string error;
  };
  const Case cases[] = {
      {"true", scalar_constant(u"Булево"), boolean_value(true), "1", u""},
      {"false", scalar_constant(u"Boolean"), boolean_value(false), "0", u""},
      {"word converted first", scalar_constant(u"Булево"),
       text_value(value::kind::scalar, u"Истина"), "1", u""},
      {"date", scalar_constant(u"Дата"), date_value(u"2024-03-05 00:00:00"), "20240305", u""},
      {"empty date", scalar_constant(u"D"), date_value(u"0001-01-01 00:00:00"), "", u""},
      {"blank text as date", scalar_constant(u"D"), text_value(value::kind::text, u""), "", u""},
      {"number keeps its scale", scalar_constant(u"Число"), number_value(u"12.50"), "12.50", u""},
      {"negative fraction", scalar_constant(u"N"), number_value(u"-0.5"), "-0.5", u""},
      {"number from text", scalar_constant(u"N"), text_value(value::kind::scalar, u"7"), "7", u""},
      {"string in Windows-1251", scalar_constant(u"Строка"),
       text_value(value::kind::string, u"Склад №1"), "\xD1\xEA\xEB\xE0\xE4 \xB9\x31", u""},
      {"text for a number", scalar_constant(u"Число"), text_value(value::kind::string, u"12"),
       std::nullopt, u"constant-typed-scalar-required"},
      {"unreadable number", scalar_constant(u"Число"), number_value(u"1,5"), std::nullopt,
       u"constant-typed-scalar-required"},
      {"reference for a string", scalar_constant(u"S"),
       reference_value(value::kind::catalog_reference, u"catalog", u"40", kElementSeven),
       std::nullopt, u"constant-typed-scalar-required"},
      {"unknown type", scalar_constant(u"Картинка"), boolean_value(true), std::nullopt,
       u"constant-type-unsupported"},
      {"untyped constant in the universal form", scalar_constant(u"Неопределенный"),
       boolean_value(true), "N1" + std::string(21, ' '), u""},
      {"character outside the code page", scalar_constant(u"S"),
       text_value(value::kind::string, u"\u4E2D"), std::nullopt,
       u"constant-scalar-encoding-invalid"},
  };
  for (const Case& c : cases) {
    std::u16string error;
    EXPECT_EQ(encode_constant_value({}, c.definition, c.value, error), c.text) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

TEST(ConstantValueText, ReferencesStoreIdentitiesOfTheirDeclaredKind) {
  ConstantEncodingContext accounts;
  accounts.account_reference_text = [](const value::V7Value& value) -> std::string {
    if (value.reference.storage == u"broken") throw std::runtime_error("account is unresolved");
    return "  1A    41   ";
  };
  const value::V7Value element =
      reference_value(value::kind::catalog_reference, u"catalog", u"40", kElementSeven);
  struct Case {
    const char* what;
    ConstantValueDefinition definition;
    value::V7Value value;
    std::optional<std::string> text;
    std::u16string error;
  };
  const Case cases[] = {
      {"enumeration value", typed_constant(u"enumeration", u"60"),
       reference_value(value::kind::enumeration, u"enumeration", u"60", u"", u"46"), "1A", u""},
      {"empty enumeration", typed_constant(u"enumeration", u"60"),
       reference_value(value::kind::enumeration, u"enumeration", u"60", u""), "", u""},
      {"enumeration of another kind", typed_constant(u"enumeration", u"61"),
       reference_value(value::kind::enumeration, u"enumeration", u"60", u"", u"46"), std::nullopt,
       u"constant-typed-enumeration-required"},
      {"unreadable enumeration identity", typed_constant(u"enumeration", u"60"),
       reference_value(value::kind::enumeration, u"enumeration", u"60", u"", u"4x"), std::nullopt,
       u"constant-storage-identity-invalid"},
      // The one-letter type "B" of a catalog constant is the boolean's letter: the kind word
      // decides.
      {"catalog element", typed_constant(u"catalog", u"40"), element, "     7   ", u""},
      {"catalog of another kind", typed_constant(u"catalog", u"41"), element, std::nullopt,
       u"constant-typed-catalog-required"},
      {"catalog identity not 9 bytes", typed_constant(u"catalog", u"40"),
       reference_value(value::kind::catalog_reference, u"catalog", u"40", u"dbf-id:2037"),
       std::nullopt, u"constant-storage-identity-invalid"},
      {"document for a catalog", typed_constant(u"catalog", u""),
       reference_value(value::kind::document_reference, u"document", u"40", kElementSeven),
       std::nullopt, u"constant-typed-catalog-required"},
      {"account", typed_constant(u"account", u"3"),
       reference_value(value::kind::account_reference, u"account", u"3", u"41"), "  1A    41   ",
       u""},
      {"unresolved account", typed_constant(u"account", u"3"),
       reference_value(value::kind::account_reference, u"account", u"3", u"broken"), std::nullopt,
       u"constant-storage-identity-invalid"},
      {"document constant", typed_constant(u"document", u"20"),
       reference_value(value::kind::document_reference, u"document", u"20", kElementSeven),
       std::nullopt, u"constant-type-unsupported"},
  };
  for (const Case& c : cases) {
    std::u16string error;
    EXPECT_EQ(encode_constant_value(accounts, c.definition, c.value, error), c.text) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
  // Without the provider's account resolution no account can be stored.
  std::u16string error;
  EXPECT_EQ(encode_constant_value(
                {}, typed_constant(u"account", u"3"),
                reference_value(value::kind::account_reference, u"account", u"3", u"41"), error),
            std::nullopt);
  EXPECT_EQ(error, u"constant-storage-identity-invalid");
}

TEST(ConstantValueText, TheClassComesFromTheKindWordTheTypeNameOrTheQualifiedType) {
  ConstantValueDefinition definition = scalar_constant(u"B");
  EXPECT_EQ(constant_value_class(definition), application::type_class::boolean);
  definition.typed_kind = u"catalog";
  EXPECT_EQ(constant_value_class(definition), application::type_class::reference);
  definition = scalar_constant(u"");
  definition.qualified_type = u"Справочник.Товары";
  EXPECT_EQ(constant_value_class(definition), application::type_class::reference);
  application::ConstantDefinition constant;
  constant.type_code = u"N";
  constant.reference_kind = u"enumeration";
  constant.reference_target = u"60";
  constant.reference_resolved = true;
  constant.length = 10;
  constant.precision = 2;
  const ConstantValueDefinition read = constant_value_definition(constant);
  EXPECT_EQ(read.typed_kind, u"enumeration");
  EXPECT_EQ(read.metadata_id, u"60");
  EXPECT_TRUE(read.typed);
  EXPECT_EQ(read.scale, 2);
}

TEST_F(ConstantStorageTest, LongValuesAreCutIntoPartsAndBlankValuesHaveNone) {
  std::unique_ptr<Image> image = table();
  const std::u16string fifty(50, u'x');
  std::u16string error;
  const std::optional<std::vector<std::string>> parts = encode_constant_value_parts(
      *image, {}, scalar_constant(u"S"), text_value(value::kind::string, fifty.c_str()), error);
  ASSERT_TRUE(parts) << std::string(error.begin(), error.end());
  EXPECT_EQ(*parts, (std::vector<std::string>{std::string(23, 'x'), std::string(23, 'x'),
                                              "xxxx" + std::string(19, ' ')}));

  const value::V7Value blanks[] = {
      value::make_undefined_v7_value(), text_value(value::kind::string, u""),
      reference_value(value::kind::catalog_reference, u"catalog", u"40", u""), date_value(u"")};
  for (const value::V7Value& blank : blanks) {
    EXPECT_EQ(
        encode_constant_value_parts(*image, {}, typed_constant(u"catalog", u"40"), blank, error),
        std::vector<std::string>{});
  }
  // A stored text that is empty still takes one part.
  EXPECT_EQ(encode_constant_value_parts(*image, {}, scalar_constant(u"D"),
                                        date_value(u"0001-01-01 00:00:00"), error),
            std::vector<std::string>{std::string(23, ' ')});
  // A refused value gives no parts and the encoder's code.
  error.clear();
  EXPECT_EQ(
      encode_constant_value_parts(*image, {}, scalar_constant(u"N"), boolean_value(true), error),
      std::nullopt);
  EXPECT_EQ(error, u"constant-typed-scalar-required");
}

TEST(PeriodicValueText, NumbersAreRoundedAndAlignedInTheirDeclaredLength) {
  struct Case {
    const char16_t* number;
    int32_t length;
    int32_t scale;
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {u"12.5", 5, 2, " 12.50                 ", ""},
      {u"-3.456", 6, 2, "  -3.46                ", ""},
      {u"0.005", 3, 2, "0.01                   ", ""},
      {u"1234.5", 5, 2, "", "periodic numeric value exceeds declared attribute length"},
      {u"1", 23, 0, "", "periodic numeric attribute length exceeds VALUE storage"},
      {u"1", 0, 0, "", "periodic numeric attribute length exceeds VALUE storage"},
      {u"1", 5, -1, "", "periodic attribute value cannot be rounded to confirmed scale"},
      {u"abc", 5, 0, "", "periodic attribute value is not numeric"},
  };
  for (const Case& c : cases) {
    ConstantValueDefinition definition = scalar_constant(u"N");
    definition.length = c.length;
    definition.scale = c.scale;
    std::string text;
    EXPECT_EQ(error_of([&] { text = encode_periodic_number(number_value(c.number), definition); }),
              c.error)
        << std::string(c.number, c.number + 1);
    EXPECT_EQ(text, c.text);
    if (text.empty()) continue;
    EXPECT_EQ(text.size(), 23u);
  }
  ConstantValueDefinition definition = scalar_constant(u"N");
  definition.length = 5;
  EXPECT_EQ(error_of([&] { encode_periodic_number(boolean_value(true), definition); }),
            "periodic attribute value is not numeric");
}

TEST(PeriodicValueText, DatesAndPadding) {
  EXPECT_EQ(encode_periodic_date(u"2024-03-05"), "20240305");
  EXPECT_EQ(encode_periodic_date(u"2024-03-05 10:00:00"), "20240305");
  EXPECT_EQ(encode_periodic_date(u"20240305"), "20240305");
  for (const char16_t* bad : {u"2024/03/05", u"2024-3-5", u"", u"2024030"}) {
    EXPECT_EQ(error_of([&] { encode_periodic_date(bad); }), "periodic attribute date is invalid");
  }
  EXPECT_EQ(pad_constant_text("1A", 4), "1A  ");
  EXPECT_EQ(pad_constant_text("", 2), "  ");
  EXPECT_EQ(error_of([] { pad_constant_text("12345", 4); }),
            "constant storage value exceeds field width");
  EXPECT_EQ(decimal_to_base36_text("46"), "1A");
  EXPECT_EQ(decimal_to_base36_text("0"), "0");
  EXPECT_EQ(decimal_to_base36_text("18446744073709551616"), "");
  EXPECT_EQ(decimal_to_base36_text(" 4"), "");
  EXPECT_EQ(decimal_to_base36_text(""), "");
}

TEST_F(ConstantStorageTest, PeriodicCatalogValuesAreTypedOrCarryTheirKind) {
  std::unique_ptr<Image> image = table();
  const value::V7Value element =
      reference_value(value::kind::catalog_reference, u"catalog", u"40", kElementSeven);
  const std::string tail(14, ' ');
  EXPECT_EQ(
      encode_periodic_catalog_value(*image, typed_constant(u"catalog", u"40"), false, element),
      "     7   " + tail);
  EXPECT_EQ(encode_periodic_catalog_value(
                *image, typed_constant(u"catalog", u"40"), false,
                reference_value(value::kind::catalog_reference, u"catalog", u"40", u"")),
            "     0   " + tail);
  // An untyped catalog keeps the kind: 40 is "14" in base 36.
  const ConstantValueDefinition untyped = scalar_constant(u"Справочник");
  EXPECT_EQ(encode_periodic_catalog_value(*image, untyped, true, element),
            "  14     7   " + std::string(10, ' '));

  struct Case {
    const char* what;
    ConstantValueDefinition definition;
    bool allow_untyped;
    value::V7Value value;
    const char* error;
  };
  const Case cases[] = {
      {"untyped not allowed", untyped, false, element,
       "periodic attribute catalog type conflicts with metadata"},
      {"other declared catalog", typed_constant(u"catalog", u"41"), false, element,
       "periodic attribute catalog type conflicts with metadata"},
      {"enumeration attribute", typed_constant(u"enumeration", u"40"), true, element,
       "periodic attribute catalog type conflicts with metadata"},
      {"short identity", typed_constant(u"catalog", u"40"), false,
       reference_value(value::kind::catalog_reference, u"catalog", u"40", u"dbf-id:2037"),
       "periodic attribute catalog identity is not canonical"},
      {"kind not decimal", untyped, true,
       reference_value(value::kind::catalog_reference, u"catalog", u"Товары", kElementSeven),
       "periodic attribute catalog metadata identity is invalid"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of([&] {
                encode_periodic_catalog_value(*image, c.definition, c.allow_untyped, c.value);
              }),
              c.error)
        << c.what;
  }
  std::vector<test::DbfFieldSpec> narrow = confirmed_columns();
  narrow[3].length = 10;  // VALUE
  EXPECT_EQ(
      error_of([&] { encode_periodic_catalog_value(*table(narrow), untyped, true, element); }),
      "periodic attribute catalog identity exceeds storage");
}

}  // namespace constant_storage_cases
}  // namespace
}  // namespace pelmora77::data

#include "data/dbf/values/field_value_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "storage/dbf/dbf_field.h"

namespace pelmora77::data {
namespace {

namespace vk = value::kind;

database::FieldValue stored_field(char type, const std::string& bytes) {
  const database::Field field{"F", type, static_cast<uint16_t>(bytes.size()), 0};
  return database::decode_field(field, reinterpret_cast<const uint8_t*>(bytes.data()));
}

TEST(FieldValueText, BooleanReadingsLenientAndStrict) {
  struct Case {
    char type;
    std::string bytes;
    bool lenient;
    bool strict;
  };
  const Case cases[] = {
      {'L', "T", true, true},     {'L', "F", false, false},   {'C', " yes ", true, false},
      {'C', "Y", true, false},    {'C', "*", true, false},    {'C', "TRUE", true, true},
      {'N', "  1", true, true},   {'N', "  0", false, false}, {'C', "   ", false, false},
      {'C', "да ", false, false},
  };
  for (const Case& c : cases) {
    const database::FieldValue value = stored_field(c.type, c.bytes);
    EXPECT_EQ(parse_boolean_text(value), c.lenient) << c.bytes;
    EXPECT_EQ(parse_strict_boolean_text(value), c.strict) << c.bytes;
  }
}

TEST(FieldValueText, FlagsOfADecimalText) {
  EXPECT_TRUE(text_flags_include(u" 6 ", 2));
  EXPECT_FALSE(text_flags_include(u"4", 3));
  EXPECT_FALSE(text_flags_include(u"0x4", 4));
  EXPECT_FALSE(text_flags_include(u"", 1));
  EXPECT_FALSE(text_flags_include(u"99999999999999999999", ~uint64_t{0}));  // past 64 bits
}

TEST(FieldValueText, StorageTextOfValues) {
  value::V7Value date;
  date.kind = vk::date;
  date.date = u"2024-03-15 00:00:00";
  value::V7Value number;
  number.kind = vk::number;
  number.number = u"12.50";
  value::V7Value truth;
  truth.kind = vk::boolean;
  truth.boolean = true;
  value::V7Value text;
  text.kind = vk::string;
  text.text = u"Ёлка";
  EXPECT_EQ(value_storage_text(date), "2024-03-15 00:00:00");
  EXPECT_EQ(value_storage_text(number), "12.50");
  EXPECT_EQ(value_storage_text(truth), "1");
  EXPECT_EQ(value_storage_text(text), "\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0");
}

TEST(FieldValueText, EnumerationValuesByIdAreStoredInBase36) {
  const auto enumeration = [](std::u16string logical) {
    value::V7Value made;
    made.kind = vk::enumeration;
    made.has_reference = true;
    made.reference.object_kind = u"enumeration";
    made.reference.metadata = u"Единицы";
    made.reference.logical = std::move(logical);
    return made;
  };
  EXPECT_EQ(value_to_field_text(enumeration(u"35")), std::optional<std::string>("Z"));
  EXPECT_EQ(value_to_field_text(enumeration(u"36")), std::optional<std::string>("10"));
  EXPECT_EQ(value_to_field_text(enumeration(u"0")), std::optional<std::string>("0"));
  EXPECT_EQ(value_to_field_text(enumeration(u"3a")), std::nullopt);
  value::V7Value by_storage = enumeration(u"35");
  by_storage.reference.identity_mode = value::identity_mode::storage;
  EXPECT_EQ(value_to_field_text(by_storage), std::nullopt);
}

// A compact description of a read value, for tables of cases.
std::string describe(const std::optional<value::V7Value>& value) {
  if (!value) return "none";
  const value::V7Value& v = *value;
  std::string out = value::value_kind_name(v.kind);
  const auto narrow = [](const std::u16string& s) { return std::string(s.begin(), s.end()); };
  if (v.kind == vk::number) out += " " + narrow(v.number);
  if (v.kind == vk::date) out += " " + narrow(v.date);
  if (v.kind == vk::string) out += " [" + narrow(v.text) + "]";
  if (v.has_reference) {
    const value::Reference& r = v.reference;
    out += " " + narrow(r.object_kind) + ":" + narrow(r.metadata) + ":" +
           (r.empty ? std::string("empty") : narrow(r.storage));
  }
  return out;
}

TEST(FieldValueText, TypedTexts) {
  struct Case {
    std::u16string text;
    int32_t requested;
    std::string expected;
  };
  const Case cases[] = {
      {u"", vk::none, "empty"},
      {u"  ", vk::catalog_reference, "catalog_reference catalog::empty"},
      {u"0", vk::document_reference, "document_reference document::empty"},
      {u"0", vk::none, "none"},
      {u"U", vk::none, "undefined"},
      {u" N 12.50 ", vk::none, "number 12.50"},
      {u"N12,5", vk::none, "none"},
      {u"S ab ", vk::none, "string [ ab]"},
      {u"s", vk::none, "string []"},
      {u"D20240315", vk::none, "date 2024-03-15 00:00:00"},
      {u"D2024031", vk::none, "none"},
      {u"D2024-03-15", vk::none, "none"},
      {u"B    1    1A", vk::none, "catalog_reference catalog:1:dbf-id:202020203141202020"},
      {u"B    1    1A", vk::catalog_reference,
       "catalog_reference catalog:1:dbf-id:202020203141202020"},
      {u"B    1    1A", vk::document_reference, "none"},  // a catalog where a document is due
      {u"o   1A     0", vk::none, "document_reference document:46:empty"},
      {u"1A  5", vk::document_reference, "document_reference document:46:dbf-id:35"},
      {u"1A  5", vk::none, "none"},
      {u"1A 5 6", vk::catalog_reference, "none"},
      {u"Q", vk::none, "none"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(value_from_typed_text(c.text, c.requested)), c.expected)
        << std::string(c.text.begin(), c.text.end());
  }
}

TEST(FieldValueText, ReferenceFields) {
  struct Case {
    std::string bytes;
    int32_t requested;
    std::string expected;
  };
  const Case cases[] = {
      {"   1    1A   ", vk::document_reference,
       "document_reference document:1:dbf-id:202020203141202020"},
      {"   0     0   ", vk::catalog_reference, "catalog_reference catalog::empty"},
      {std::string("     0\0\0\0", 9), vk::document_reference,
       "document_reference document::empty"},
      {"B    1    1A   ", vk::none, "catalog_reference catalog:1:dbf-id:202020203141202020"},
      {"O   1A     1A", vk::catalog_reference,
       "document_reference document:46:dbf-id:20202020203141"},  // the letter decides
      {"  1*    1A   ", vk::catalog_reference, "none"},          // kind is not base-36
      {"   1    1A   ", vk::none, "none"},
      {"S plain", vk::none, "string [ plain]"},
      {"\xFF", vk::none, "none"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(decode_reference_field(c.bytes.data(), c.bytes.size(), c.requested)),
              c.expected)
        << c.bytes;
  }
  const std::string number = "N7";
  EXPECT_EQ(describe(decode_typed_field(number.data(), number.size())), "number 7");
}

TEST(FieldValueText, DecodedTextKeepsTheBytes) {
  const DecodedFieldText decoded = decode_field_text(stored_field('C', "*  "));
  EXPECT_EQ(decoded.text, u"*");
  EXPECT_EQ(decoded.raw, "*  ");
}

}  // namespace
}  // namespace pelmora77::data

#include "storage/dbf/dbf_field.h"

#include <gtest/gtest.h>

#include "core/telemetry/provider_telemetry_counters.h"
#include "core/value/numbers/decimal.h"
#include "storage/dbf/dbf_field_encoding.h"
#include "storage/dbf/dbf_text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::database {
namespace {

using test::error_of;

FieldValue decode(char type, uint16_t length, uint8_t decimals, const std::string& bytes) {
  return decode_field(Field{"F", type, length, decimals},
                      reinterpret_cast<const uint8_t*>(bytes.data()));
}

TEST(DbfTextTest, Windows1251RoundTripsEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(encode_dbf_text(decode_dbf_text(all)), all);
  EXPECT_EQ(decode_dbf_text("\x98"), "\xC2\x98");
  EXPECT_EQ(decode_dbf_text("\xB9"), "\xE2\x84\x96");  // U+2116
  EXPECT_EQ(encode_dbf_text("\xC0\x81"), "\x01");      // overlong ASCII is stored as ASCII
  EXPECT_EQ(error_of([] { encode_dbf_text("\xC3\xA9"); }),
            "value contains a character outside Windows-1251");
  EXPECT_EQ(error_of([] { encode_dbf_text("\xD0"); }), "truncated UTF-8 value");
  EXPECT_EQ(error_of([] { encode_dbf_text("\xD0\x41"); }), "invalid UTF-8 continuation byte");
  EXPECT_EQ(error_of([] { encode_dbf_text("\x80"); }), "invalid UTF-8 lead byte");
  EXPECT_EQ(trim_ascii_spaces("\t\r\n x \xA0 \x0B"), "x \xA0");
}

TEST(DbfDecodeTest, FieldKinds) {
  struct Case {
    char type;
    uint16_t length;
    uint8_t decimals;
    std::string bytes;
    FieldValueKind kind;
    std::string text;  // logical_field_text
  };
  const std::vector<Case> cases = {
      {'C', 4, 0, " \t\r\n", FieldValueKind::Empty, ""},
      {'C', 2, 0, "\xA0\xA0", FieldValueKind::Text, "\xC2\xA0\xC2\xA0"},
      {'N', 8, 0, "   12.75", FieldValueKind::Integer, "12"},
      {'N', 8, 0, "  7 kg  ", FieldValueKind::Integer, "7"},
      {'N', 8, 2, "     abc", FieldValueKind::Unparsed, "abc"},
      {'N', 20, 0, std::string(20, '9'), FieldValueKind::Unparsed, std::string(20, '9')},
      {'N', 20, 0, "-9223372036854775808", FieldValueKind::Integer, "-9223372036854775808"},
      {'F', 9, 2, "   -12.50", FieldValueKind::Number, "-12.5"},
      {'N', 9, 2, "     1e20", FieldValueKind::Number, "1e+20"},
      {'N', 9, 2, "  0.00001", FieldValueKind::Number, "1e-05"},
      {'L', 1, 0, "y", FieldValueKind::Logical, "true"},
      {'L', 1, 0, "1", FieldValueKind::Logical, "true"},
      {'L', 1, 0, "?", FieldValueKind::Logical, "false"},
      {'L', 1, 0, " ", FieldValueKind::Empty, ""},
      {'D', 8, 0, "20240230", FieldValueKind::Date, "2024-02-30"},
      {'D', 8, 0, "2024    ", FieldValueKind::Text, "2024"},
      // Windows-1251 letters in a date field come back as text, never as invalid UTF-8.
      {'D', 8, 0, "2024\xC4\xE5\xEA\xE1", FieldValueKind::Text,
       "2024\xD0\x94\xD0\xB5\xD0\xBA\xD0\xB1"},
      {'D', 8, 0, "2024ab01", FieldValueKind::Date, "2024-ab-01"},
      {'c', 3, 0, "abc", FieldValueKind::Text, "abc"},
  };
  for (const Case& c : cases) {
    const FieldValue value = decode(c.type, c.length, c.decimals, c.bytes);
    EXPECT_EQ(value.kind, c.kind) << c.bytes;
    EXPECT_EQ(logical_field_text(value), c.text) << c.bytes;
    EXPECT_EQ(value.raw, c.bytes);
  }
}

TEST(DbfDecodeTest, RecordsAreCheckedAgainstTheSchema) {
  const std::vector<Field> schema = {{"NAME", 'C', 3, 0}, {"QTY", 'N', 2, 0}};
  const std::string record = "*abc12";
  data::ProviderTelemetryCounters counters;
  data::ProviderCountersScope installed(counters);
  const Row row = decode_dbf_record_fields(schema, reinterpret_cast<const uint8_t*>(record.data()),
                                           record.size());
  EXPECT_TRUE(row.deleted);
  ASSERT_EQ(row.values.size(), 2u);
  EXPECT_EQ(row.values[1].integer, 12);
  EXPECT_EQ(counters.decoded_rows, 1u);
  const auto bytes = reinterpret_cast<const uint8_t*>(record.data());
  EXPECT_EQ(error_of([&] { decode_dbf_record_fields(schema, bytes, 0); }), "DBF record is empty");
  EXPECT_EQ(error_of([&] { decode_dbf_record_fields(schema, bytes, 5); }),
            "DBF field exceeds record");
  const std::string longer = record + " ";
  EXPECT_EQ(error_of([&] {
              decode_dbf_record_fields(schema, reinterpret_cast<const uint8_t*>(longer.data()), 7);
            }),
            "DBF schema does not match record width");
  const Row raw =
      decode_projected_dbf_record(schema, dbf_field_offsets(schema), {1}, bytes, 6, true);
  ASSERT_EQ(raw.values.size(), 1u);
  EXPECT_EQ(raw.values[0].kind, FieldValueKind::Unparsed);
  EXPECT_EQ(raw.values[0].raw, "12");
  EXPECT_EQ(counters.decoded_rows, 2u);
  EXPECT_EQ(require_field_index(schema, "qty"), 1u);
  EXPECT_EQ(error_of([&] { require_field_index(schema, "QT"); }), "unknown DBF column: QT");
}

// Rows hold their fields' bytes and decode on access: a projected row sees only its own fields,
// in projection order, and a copy outlives the row it was copied from.
TEST(DbfDecodeTest, RowsDecodeTheirOwnFieldsOnAccess) {
  const std::vector<Field> schema = {{"NAME", 'C', 3, 0}, {"QTY", 'N', 2, 0}, {"OK", 'L', 1, 0}};
  const std::string record = " abc12T";
  const auto bytes = reinterpret_cast<const uint8_t*>(record.data());
  const std::vector<size_t> offsets = dbf_field_offsets(schema);
  Row copy;
  {
    const Row projected = decode_projected_dbf_record(schema, offsets, {2, 0}, bytes, 7, false);
    copy = projected;
  }
  ASSERT_EQ(copy.values.size(), 2u);
  EXPECT_TRUE(copy.values[0].logical);
  EXPECT_EQ(copy.values[1].text, "abc");
  EXPECT_EQ(copy.values[1].raw, "abc");
  EXPECT_THROW(copy.values[2], std::out_of_range);
  const ProjectedRowDecoder decoder(schema, offsets, {1}, false);
  const std::string other = "*xyz-7F";
  const Row second = decoder.decode(reinterpret_cast<const uint8_t*>(other.data()), 7);
  EXPECT_TRUE(second.deleted);
  EXPECT_EQ(second.values[0].integer, -7);
  EXPECT_EQ(decoder.decode(bytes, 7).values[0].integer, 12);
  EXPECT_EQ(error_of([&] { ProjectedRowDecoder(schema, offsets, {3}, false).decode(bytes, 7); }),
            "DBF projected field outside schema");
  EXPECT_EQ(error_of([&] { decoder.decode(bytes, 4); }), "DBF field exceeds record");
  EXPECT_TRUE(Row{}.values.empty());
}

TEST(DbfCompareTest, ValuesAndLiterals) {
  const FieldValue ten = decode('N', 2, 0, "10");
  const FieldValue half = decode('N', 4, 1, " 9.5");
  const FieldValue yes = decode('L', 1, 0, "T");
  const FieldValue date = decode('D', 8, 0, "20240131");
  const FieldValue empty = decode('C', 1, 0, " ");
  const FieldValue text = decode('C', 2, 0, "10");
  EXPECT_EQ(compare_field_values(ten, half), 1);
  EXPECT_EQ(compare_field_values(empty, text), -1);
  EXPECT_EQ(compare_field_values(ten, text), 0);  // integer against text compares as text
  EXPECT_EQ(compare_field_with_literal(ten, "'9'"), 1);
  EXPECT_EQ(compare_field_with_literal(ten, "abc"), -1);
  EXPECT_EQ(compare_field_with_literal(half, "9.50"), 0);
  EXPECT_EQ(compare_field_with_literal(yes, "yes"), 1);
  EXPECT_EQ(compare_field_with_literal(yes, " T "), 0);
  EXPECT_EQ(compare_field_with_literal(date, "20240131"), 0);
  EXPECT_EQ(compare_field_with_literal(date, "2024-01-31 10:00:00"), 0);
  EXPECT_FALSE(field_value_truth(empty));
  EXPECT_TRUE(field_value_truth(text));
  EXPECT_EQ(normalize_date_literal("2024-1-31"), std::nullopt);
}

TEST(DbfEncodeTest, WritableFields) {
  struct Case {
    Field field;
    std::string value;
    std::string stored;  // or the error
  };
  const std::vector<Case> cases = {
      {{"NAME", 'C', 4, 0}, "\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0", "\xA8\xEB\xEA\xE0"},
      {{"NAME", 'C', 4, 0},
       "\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0!",
       "string does not fit DBF field NAME"},
      {{"NAME", 'C', 4, 0}, "ab", "ab  "},
      {{"NAME", 'C', 4, 0}, "\xC3\xA9", "value contains a character outside Windows-1251"},
      {{"DAY", 'D', 8, 0}, "20-24-01-01", "20240101"},  // every dash goes, wherever it stands
      {{"DAY", 'D', 8, 0}, "2024-1-0101", "date must be YYYY-MM-DD for DBF field DAY"},
      {{"DAY", 'D', 8, 0}, "2024-01-3", "date must be YYYY-MM-DD for DBF field DAY"},
      {{"OK", 'L', 1, 0}, " Yes ", "T"},
      {{"OK", 'l', 1, 0}, "0", "F"},
      {{"OK", 'L', 1, 0}, "y", "invalid logical DBF value"},
      {{"SUM", 'N', 10, 2}, "12.5", "     12.50"},
      {{"SUM", 'N', 10, 2}, "2.675", "      2.67"},
      {{"SUM", 'N', 10, 2}, "2.6751", "      2.68"},
      {{"SUM", 'N', 10, 2}, "-0.004", "     -0.00"},
      {{"SUM", 'N', 10, 2}, "-12.344", "    -12.34"},
      {{"SUM", 'N', 10, 2}, "-0.000", "      0.00"},
      {{"SUM", 'N', 10, 2}, "+7", "      7.00"},
      {{"SUM", 'N', 6, 2}, "0.005", "  0.00"},
      {{"SUM", 'N', 6, 2}, "-0.005", " -0.00"},
      {{"SUM", 'N', 10, 2}, "1e5", "invalid number for DBF field SUM"},
      {{"SUM", 'N', 10, 2}, "1,5", "invalid number for DBF field SUM"},
      {{"QTY", 'N', 5, 0}, "123456", "number does not fit DBF field QTY"},
      {{"QTY", 'N', 0, 0}, "1", "numeric DBF field required: QTY"},
      {{"MEMO", 'M', 10, 0}, "x", "unsupported writable DBF field type"},
  };
  for (const Case& c : cases) {
    std::string result;
    try {
      result = writable_field_text(c.field, c.value);
    } catch (const std::runtime_error& e) {
      result = e.what();
    }
    EXPECT_EQ(result, c.stored) << c.field.type << " " << c.value;
  }
  value::Decimal unrounded;
  ASSERT_TRUE(value::parse_decimal("-0.004", 6, unrounded));
  const value::Decimal rounded{false, "0", 2};
  const Field sum{"SUM", 'N', 6, 2};
  EXPECT_EQ(rounded_numeric_field_text(sum, unrounded, rounded), " -0.00");
  EXPECT_EQ(require_numeric_field(sum, unrounded), " -0.00");
  EXPECT_EQ(error_of([&] {
              require_numeric_field(Field{"T", 'C', 6, 0}, unrounded);
            }),
            "numeric DBF field required: T");
}

// A table written by Debian's python3-dbf, a writer independent of ours (the committed sample and
// the command that made it are in data/), decoded field by field.
uint32_t le16(const std::string& bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8);
}

TEST(IndependentDbfTest, ReadsTableWrittenByPythonDbf) {
  const std::string bytes =
      test::read_file(test::source_folder() / "storage/dbf/data/python_dbf_1251.dbf");
  ASSERT_GT(bytes.size(), 32u);
  EXPECT_EQ(static_cast<uint8_t>(bytes[29]), 0xC9);  // Windows-1251 mark
  const uint32_t header_length = le16(bytes, 8);
  const uint32_t record_length = le16(bytes, 10);
  std::vector<Field> schema;
  for (size_t at = 32; at + 33 <= header_length && bytes[at] != 0x0D; at += 32) {
    Field field;
    field.name = std::string(bytes.c_str() + at);
    field.type = bytes[at + 11];
    field.length = static_cast<uint8_t>(bytes[at + 16]);
    field.decimals = static_cast<uint8_t>(bytes[at + 17]);
    schema.push_back(field);
  }
  ASSERT_EQ(schema.size(), 5u);
  std::vector<Row> rows;
  for (size_t at = header_length; at + record_length <= bytes.size(); at += record_length) {
    rows.push_back(decode_dbf_record_fields(
        schema, reinterpret_cast<const uint8_t*>(bytes.data() + at), record_length));
  }
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].values[0].text,
            "\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0 \xE2\x84\x96"
            "1");
  EXPECT_EQ(rows[0].values[1].number, 12.5);
  EXPECT_EQ(rows[0].values[2].integer, 7);
  EXPECT_EQ(rows[0].values[3].text, "2024-01-31");
  EXPECT_TRUE(rows[0].values[4].logical);
  EXPECT_FALSE(rows[0].deleted);
  EXPECT_EQ(rows[1].values[1].number, -3.25);
  EXPECT_EQ(rows[1].values[2].integer, -42);
  EXPECT_EQ(rows[1].values[3].text, "1999-12-01");
  EXPECT_FALSE(rows[1].values[4].logical);
  EXPECT_TRUE(rows[2].deleted);
  EXPECT_EQ(rows[2].values[3].kind, FieldValueKind::Empty);
  EXPECT_EQ(logical_field_text(rows[2].values[4]), "false");  // "?" is an unknown logical
}

}  // namespace
}  // namespace pelmora77::database

// Constant values written and committed into a base, and read back through a constant source
// of the same folder: the refusals before anything is touched, the row rules of plain and
// periodic constants, and the invalidation that makes every source see the write.
#include "data/dbf/writes/constants/constant_commit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/text/text.h"
#include "data/constants/constant_reads.h"
#include "data/constants/constant_value_source.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_text.h"
#include "storage/images/dbf_storage_image.h"
#include "tests/data/dbf/writes/constants/constants_table_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {
namespace constant_commit_cases {

using own_document_storage::Image;
using test::TempDir;
using test::wide;
using test::constants_table::write_constants_table;

constexpr char kNoObject[] = "     0   ";
constexpr char kNoDate[] = "        ";
const ConstantWriteAuthority kSession{false, true};

struct StoredRow {
  std::string id;
  std::string date;
  std::string partno;
  std::string value;
  std::string docid;
  bool operator==(const StoredRow&) const = default;
};

std::string field(Image& image, uint32_t row, const char* name) {
  const std::vector<uint8_t> bytes = image.field_bytes(row, name, false);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<StoredRow> live_rows(const std::filesystem::path& folder) {
  std::unique_ptr<Image> image =
      own_document_storage::parse_dbf_record_layout(wide(folder / "1SCONST.DBF"));
  std::vector<StoredRow> rows;
  for (uint32_t row = 0; row < image->row_count; ++row) {
    if (image->is_row_deleted(row, false)) continue;
    rows.push_back({field(*image, row, "ID"), field(*image, row, "DATE"),
                    field(*image, row, "PARTNO"), field(*image, row, "VALUE"),
                    field(*image, row, "DOCID")});
  }
  return rows;
}

std::string padded(const std::string& text) { return text + std::string(23 - text.size(), ' '); }

value::V7Value string_value(const std::u16string& text) {
  value::V7Value value;
  value.kind = value::kind::string;
  value.text = text;
  return value;
}

value::V7Value number_value(const char16_t* number) {
  value::V7Value value;
  value.kind = value::kind::number;
  value.number = number;
  return value;
}

application::ConstantDefinition constant(const char16_t* id, const char16_t* type, int32_t length,
                                         bool periodic = false) {
  application::ConstantDefinition definition;
  definition.id = id;
  definition.type_code = type;
  definition.length = length;
  definition.periodic = periodic;
  return definition;
}

value::V7Date day(uint16_t year, uint8_t month, uint8_t day_of_month) {
  value::V7Date date;
  date.year = year;
  date.month = month;
  date.day = day_of_month;
  return date;
}

class ConstantCommitTest : public ::testing::Test {
 protected:
  ConstantWriteResult write(const application::ConstantDefinition& definition,
                            const value::V7Value& value,
                            std::optional<value::V7Date> date = std::nullopt,
                            ConstantWriteAuthority authority = kSession) {
    ConstantWriteResult result;
    write_constant_value(result, wide(dir_.path()), {}, definition, value, date, authority);
    return result;
  }
  TempDir dir_;
};

TEST_F(ConstantCommitTest, AStringOfFiftyBytesTakesThreePartsAndReadsBackWhole) {
  write_constants_table(dir_.path(), {{kNoObject, "  1A", kNoDate, padded("old")}});
  const application::ConstantDefinition name = constant(u"46", u"S", 50);
  constant::DbfConstantValueSource old_source(wide(dir_.path()));
  EXPECT_EQ(old_source.read_constant(name, {}).text.substr(0, 3), u"old");

  const std::u16string fifty = u"Общество с ограниченной ответственностью Пелмора77";
  ASSERT_EQ(fifty.size(), 50u);
  const ConstantWriteResult result = write(name, string_value(fifty));
  ASSERT_TRUE(result.ok) << module::utf16_to_utf8(result.code + u" " + result.message);
  const std::string stored = database::encode_dbf_text(module::utf16_to_utf8(fifty));
  EXPECT_EQ(
      live_rows(dir_.path()),
      (std::vector<StoredRow>{{"  1A", kNoDate, "  0", stored.substr(0, 23), kNoObject},
                              {"  1A", kNoDate, "  1", stored.substr(23, 23), kNoObject},
                              {"  1A", kNoDate, "  2", padded(stored.substr(46)), kNoObject}}));
  // The source that read before and a new one both see the new value on their next read.
  EXPECT_EQ(old_source.read_constant(name, {}).text, fifty);
  constant::DbfConstantValueSource new_source(wide(dir_.path()));
  EXPECT_EQ(constant::read_typed_constant(new_source, name, {}).value.text, fifty);

  // Shortened to one part: parts 1 and 2 are deleted.
  ASSERT_TRUE(write(name, string_value(u"ООО")).ok);
  EXPECT_EQ(live_rows(dir_.path()).size(), 1u);
  EXPECT_EQ(old_source.read_constant(name, {}).text, u"ООО" + std::u16string(47, u' '));
}

TEST_F(ConstantCommitTest, APeriodicValueReplacesOnlyTheRowsOfItsDateThatNoDocumentSet) {
  write_constants_table(dir_.path(), {{kNoObject, "  1A", "20240101", padded("1")},
                                      {kNoObject, "  1A", "20240305", padded("2")},
                                      {kNoObject, "  1A", "20240305", padded("3"), "    12   "}});
  const application::ConstantDefinition rate = constant(u"46", u"N", 10, true);
  ASSERT_TRUE(write(rate, number_value(u"4.5"), day(2024, 3, 5)).ok);
  std::vector<StoredRow> rows = live_rows(dir_.path());
  EXPECT_EQ(rows.size(), 3u);
  EXPECT_NE(std::find(rows.begin(), rows.end(),
                      StoredRow{"  1A", "20240101", "  0", padded("1"), kNoObject}),
            rows.end());
  EXPECT_NE(std::find(rows.begin(), rows.end(),
                      StoredRow{"  1A", "20240305", "  0", padded("3"), "    12   "}),
            rows.end());
  EXPECT_NE(std::find(rows.begin(), rows.end(),
                      StoredRow{"  1A", "20240305", "  0", padded("4.5"), kNoObject}),
            rows.end());
}

TEST_F(ConstantCommitTest, RefusalsLeaveTheTableAsItWas) {
  write_constants_table(dir_.path(), {{kNoObject, "  1A", kNoDate, padded("a")},
                                      {kNoObject, "  1A", kNoDate, padded("b"), kNoObject, "  0"},
                                      {kNoObject, "  1B", kNoDate, padded("x"), kNoObject, "  x"},
                                      {kNoObject, "  1C", kNoDate, padded("y"), kNoObject, "  1"}});
  const std::vector<StoredRow> before = live_rows(dir_.path());
  application::ConstantDefinition unnamed = constant(u"", u"S", 5);
  struct Case {
    const char* what;
    ConstantWriteResult result;
    const char16_t* code;
  };
  const Case cases[] = {
      {"view only", write(constant(u"47", u"S", 5), string_value(u"z"), {}, {true, true}),
       u"view-mode-write-forbidden"},
      {"no session", write(constant(u"47", u"S", 5), string_value(u"z"), {}, {false, false}),
       u"security-context-required"},
      {"no identifier", write(unnamed, string_value(u"z")), u"constant-definition-required"},
      {"periodic without a date", write(constant(u"50", u"N", 5, true), number_value(u"1")),
       u"constant-effective-date-required"},
      {"plain with a date", write(constant(u"50", u"N", 5), number_value(u"1"), day(2024, 1, 1)),
       u"constant-effective-date-not-supported"},
      {"identifier beyond four characters",
       write(constant(u"1679616", u"S", 5), string_value(u"z")),
       u"constant-storage-identity-invalid"},
      {"two rows of part 0", write(constant(u"46", u"S", 5), string_value(u"z")),
       u"constant-storage-ambiguous"},
      {"a part number that is no number", write(constant(u"47", u"S", 5), string_value(u"z")),
       u"constant-storage-part-invalid"},
      {"no row of part 0", write(constant(u"48", u"S", 5), string_value(u"z")),
       u"constant-storage-row-missing"},
      {"a number in two parts",
       write(constant(u"49", u"N", 30), number_value(u"123456789012345678901234567")),
       u"constant-storage-value-too-long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.result.ok);
    EXPECT_EQ(c.result.code, c.code);
  }
  EXPECT_EQ(cases[1].result.message, u"Для записи нужен контекст текущего сеанса");
  EXPECT_EQ(live_rows(dir_.path()), before);
}

TEST_F(ConstantCommitTest, AConstantWithoutRowsGetsOneAndItsIdentityRightAligned) {
  write_constants_table(dir_.path(), {});
  ASSERT_TRUE(write(constant(u"46", u"N", 10), number_value(u"12.5")).ok);
  EXPECT_EQ(live_rows(dir_.path()),
            (std::vector<StoredRow>{{"  1A", kNoDate, "  0", padded("12.5"), kNoObject}}));
  constant::DbfConstantValueSource source(wide(dir_.path()));
  const constant::ConvertedConstantValue read =
      constant::read_typed_constant(source, constant(u"46", u"N", 10), {});
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.value.number, u"12.5");
}

}  // namespace constant_commit_cases
}  // namespace
}  // namespace pelmora77::data

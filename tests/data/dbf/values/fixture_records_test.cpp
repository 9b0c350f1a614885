#include "data/dbf/values/fixture_records.h"

#include <gtest/gtest.h>

#include "data/dbf/bindings/name_keys.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_table.h"
#include "storage/images/dbf_transaction_file.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using test::error_of;

// A fixture catalog 33 of goods: ID C(4), CODE C(5), DESCR C(10), PRICE N(8,2), SP45 L,
// SP46 D, SP47 C(9) (a reference to another catalog).
test::DbfSpec goods_table(std::vector<test::DbfRowSpec> rows) {
  test::DbfSpec spec;
  spec.fields = {{"ID", 'C', 4, 0},    {"CODE", 'C', 5, 0}, {"DESCR", 'C', 10, 0},
                 {"PRICE", 'N', 8, 2}, {"SP45", 'L', 1, 0}, {"SP46", 'D', 8, 0},
                 {"SP47", 'C', 9, 0}};
  spec.rows = std::move(rows);
  return spec;
}

test::DbfRowSpec goods_row(const std::string& id, bool deleted = false) {
  return test::DbfRowSpec{deleted, {id, "A1", "x", "0", "F", "20240101", "     0   "}};
}

application::ApplicationModel goods_model() {
  application::MetadataObject goods;
  goods.id = u"33";
  goods.kind = u"catalog";
  for (const char16_t* id : {u"45", u"46", u"47"}) {
    application::MetadataParameter attribute;
    attribute.id = id;
    goods.attributes.push_back(attribute);
  }
  application::ApplicationModel model;
  model.objects = {goods};
  return model;
}

value::V7Value text_value(const char16_t* text) {
  value::V7Value v;
  v.kind = value::kind::string;
  v.text = text;
  return v;
}

TEST(FixtureIdAllocation, NextNumericIdOrARefusal) {
  struct Case {
    const char* name;
    std::vector<test::DbfRowSpec> rows;
    uint16_t id_width;
    char id_type;
    int32_t id_index;
    std::string expected;  // the ID, or "error: <text>"
  };
  const Case cases[] = {
      {"empty catalog", {}, 4, 'C', 0, "1"},
      {"largest plus one, padding ignored", {goods_row(" 12 "), goods_row("7")}, 4, 'C', 0, "13"},
      {"deleted rows count", {goods_row("7"), goods_row("20", true)}, 4, 'C', 0, "21"},
      {"blank ID",
       {goods_row("7"), goods_row("")},
       4,
       'C',
       0,
       "error: fixture ID allocator requires numeric IDs"},
      {"base-36 ID",
       {goods_row("  1A")},
       4,
       'C',
       0,
       "error: fixture ID allocator requires numeric IDs"},
      {"no room for the next", {goods_row("99")}, 2, 'C', 0, "error: fixture ID width exhausted"},
      {"numeric ID column", {}, 4, 'N', 0, "error: fixture ID is not a character field"},
      {"no ID column", {}, 4, 'C', -1, "error: fixture catalog has no ID field"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    test::DbfSpec spec = goods_table(c.rows);
    spec.fields[0].length = c.id_width;
    spec.fields[0].type = c.id_type;
    test::write_dbf(dir / "SC33.DBF", spec);
    const database::Table table = database::read_table(dir / "SC33.DBF", true);
    std::u16string id;
    const std::string error = error_of([&] { id = allocate_fixture_id(table, c.id_index); });
    EXPECT_EQ(error.empty() ? std::string(id.begin(), id.end()) : "error: " + error, c.expected)
        << c.name;
  }
}

TEST(FixtureIdAllocation, TheLastIdIsExhausted) {
  test::TempDir dir;
  test::DbfSpec spec = goods_table({goods_row("18446744073709551615")});
  spec.fields[0].length = 20;
  test::write_dbf(dir / "SC33.DBF", spec);
  const database::Table table = database::read_table(dir / "SC33.DBF", true);
  EXPECT_EQ(error_of([&] { allocate_fixture_id(table, 0); }), "fixture ID range exhausted");
}

struct FixtureWrite {
  test::TempDir dir;
  std::filesystem::path path = dir / "SC33.DBF";
  application::ApplicationModel model = goods_model();

  FixtureRowContext context(std::vector<FixtureFieldValue> fields) const {
    FixtureRowContext c;
    c.object_kind_code = object_kind::catalog;
    c.object_identity = u"33";
    c.model = &model;
    c.fields = std::move(fields);
    return c;
  }

  DbfTransactionResult append(FixtureRowContext c) {
    const database::Table table = database::read_table(path, true);
    c.id = allocate_fixture_id(table, 0);
    return write_dbf_transaction_file(
        test::wide(path), [&](const database::Table& layout, std::vector<uint8_t>& file) {
          append_fixture_row(c, layout, file);
        });
  }
};

TEST(FixtureRows, NewRowWrittenThroughTheTransactionFileAndReadBack) {
  FixtureWrite fixture;
  test::write_dbf(fixture.path, goods_table({goods_row("4")}));
  value::V7Value price;
  price.kind = value::kind::number;
  price.number = u"12.5";
  value::V7Value flag;
  flag.kind = value::kind::boolean;
  flag.boolean = true;
  value::V7Value day;
  day.kind = value::kind::date;
  day.date = u"2024-03-15 00:00:00";
  value::V7Value unit;
  unit.kind = value::kind::catalog_reference;
  unit.has_reference = true;
  unit.reference.object_kind = u"catalog";
  unit.reference.metadata = u"34";
  unit.reference.storage = u"dbf-id:202020202031202020";
  const DbfTransactionResult result = fixture.append(fixture.context({
      {field::LogicalFieldRef::standard_field(1), text_value(u"Б-7")},
      {field::LogicalFieldRef::standard_field(2), text_value(u"Ёлка новогодняя")},
      {field::LogicalFieldRef::attribute_field(u"45"), flag},
      {field::LogicalFieldRef::attribute_field(u"46"), day},
      {field::LogicalFieldRef::attribute_field(u"47"), unit},
  }));
  ASSERT_TRUE(result.ok) << result.message;

  const database::Table table = database::read_table(fixture.path, true);
  ASSERT_EQ(table.record_count, 2u);
  ASSERT_EQ(table.rows.size(), 2u);
  const database::Row& row = table.rows[1];
  EXPECT_FALSE(row.deleted);
  EXPECT_EQ(row.values[0].raw, "5   ");
  EXPECT_EQ(row.values[1].raw, "\xC1-7  ");
  EXPECT_EQ(row.values[2].raw, "\xA8\xEB\xEA\xE0 \xED\xEE\xE2\xEE\xE3");  // cut to 10 bytes
  EXPECT_EQ(row.values[3].raw, "        ");                               // PRICE not given: blank
  EXPECT_EQ(row.values[4].raw, "T");
  EXPECT_EQ(row.values[5].raw, "20240315");
  EXPECT_EQ(row.values[6].raw, "     1   ");
  // The end-of-file mark stays last.
  const std::string bytes = test::read_file(fixture.path);
  EXPECT_EQ(bytes.back(), '\x1A');
  EXPECT_EQ(bytes.size(), size_t{table.header_length} + 2u * table.record_length + 1u);

  // A second create continues the numbering.
  ASSERT_TRUE(fixture.append(fixture.context({})).ok);
  EXPECT_EQ(database::read_table(fixture.path, true).rows.at(2).values[0].raw, "6   ");
  (void)price;
}

TEST(FixtureRows, FileEndsAndTrailingBytes) {
  FixtureWrite fixture;
  const std::string sound = test::build_dbf(goods_table({goods_row("1")}));
  ASSERT_EQ(sound.back(), '\x1A');
  struct Case {
    const char* name;
    std::string file;
    bool accepted;
  };
  const Case cases[] = {
      {"end mark", sound, true},
      {"no end mark", sound.substr(0, sound.size() - 1), true},
      {"bytes after the end mark kept", sound + "tail", true},
      {"stray byte after the rows", sound.substr(0, sound.size() - 1) + "Z", false},
  };
  for (const Case& c : cases) {
    test::write_file(fixture.path, c.file);
    const DbfTransactionResult result = fixture.append(fixture.context({}));
    EXPECT_EQ(result.ok, c.accepted) << c.name << ": " << result.message;
    const std::string after = test::read_file(fixture.path);
    if (!c.accepted) {
      EXPECT_EQ(after, c.file) << c.name;
      EXPECT_NE(result.message.find("fixture DBF has unsupported trailing data"), std::string::npos)
          << c.name;
      continue;
    }
    const size_t data_end = sound.size() - 1;
    EXPECT_EQ(after.size(), c.file.size() + 46u) << c.name;  // one record of 46 bytes
    EXPECT_EQ(after.substr(0, 4), c.file.substr(0, 4)) << c.name;
    EXPECT_EQ(after.substr(data_end + 46), c.file.substr(data_end)) << c.name;
    EXPECT_EQ(static_cast<uint8_t>(after[4]), 2u) << c.name;
  }
}

TEST(FixtureRows, RefusedFieldsLeaveTheTableAsItWas) {
  FixtureWrite fixture;
  test::write_dbf(fixture.path, goods_table({goods_row("1")}));
  const std::string before = test::read_file(fixture.path);
  value::V7Value object;
  object.kind = value::kind::value_table;
  struct Case {
    FixtureFieldValue field;
    const char* error;
  };
  const Case cases[] = {
      {{field::LogicalFieldRef::standard_field(13), text_value(u"9")},
       "storage identity is immutable"},
      {{field::LogicalFieldRef::attribute_field(u"99"), text_value(u"x")},
       "logical fixture create field is unavailable"},
      {{field::LogicalFieldRef::named_field(u"Надпись"), text_value(u"x")},
       "logical fixture create field is unavailable"},
      {{field::LogicalFieldRef::standard_field(2), object}, "typed value has no DBF serialization"},
      {{field::LogicalFieldRef::standard_field(2), text_value(u"\u4E2D")},
       "fixture value is outside Windows-1251"},
  };
  for (const Case& c : cases) {
    const DbfTransactionResult result = fixture.append(fixture.context({c.field}));
    EXPECT_FALSE(result.ok) << c.error;
    EXPECT_NE(result.message.find(c.error), std::string::npos) << result.message;
    EXPECT_EQ(test::read_file(fixture.path), before) << c.error;
  }
}

TEST(FixtureRows, RowBuildingAndHeaderChecks) {
  test::TempDir dir;
  test::write_dbf(dir / "SC33.DBF", goods_table({}));
  const database::DbfFileImage image = database::read_dbf_file_image(dir / "SC33.DBF");
  std::vector<uint8_t> row(image.table.record_length, ' ');
  EXPECT_EQ(error_of([&] { write_fixture_field(image.table, row, "NOPE", "x"); }),
            "field unavailable for fixture create");
  write_fixture_field(image.table, row, "price", "-3.5");
  EXPECT_EQ(test::text(row).substr(1 + 4 + 5 + 10, 8), "   -3.50");
}

TEST(FixtureRows, IndexFileBesideTheTable) {
  test::TempDir dir;
  test::write_file(dir / "SC33.DBF", "");
  test::write_file(dir / "sc33.cdx", "");
  test::write_file(dir / "SC34.DBF", "");
  test::write_file(dir / "SC34.DBF.CDX", "");
  test::write_file(dir / "SC340.CDX", "");
  EXPECT_TRUE(table_has_index_file(test::wide(dir / "SC33.DBF")));
  EXPECT_FALSE(table_has_index_file(test::wide(dir / "SC34.DBF")));
  EXPECT_TRUE(table_has_index_file(test::wide(dir / "missing-folder" / "SC35.DBF")));
}

}  // namespace
}  // namespace pelmora77::data

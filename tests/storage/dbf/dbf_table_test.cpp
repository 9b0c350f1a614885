// The table reader against tables written by the test fixture writer and by python3-dbf, and
// against damaged files.
#include "storage/dbf/dbf_table.h"

#include <gtest/gtest.h>

#include "core/telemetry/provider_telemetry_counters.h"
#include "platform/environment.h"
#include "storage/dbf/dbf_table_internal.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::database {
namespace {

namespace fs = std::filesystem;

test::DbfSpec people_spec() {
  test::DbfSpec spec;
  spec.fields = {{"CODE", 'C', 4}, {"NAME", 'C', 8}, {"SUM", 'N', 6, 2}};
  for (int i = 0; i < 10; ++i) {
    spec.rows.push_back({i == 5, {"C" + std::to_string(i), "N" + std::to_string(i % 3), "1.50"}});
  }
  return spec;
}

void put_u16(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

std::string read_error(const fs::path& path) {
  return test::error_of([&] { read_table(path, true); });
}

TEST(DbfTableReaderTest, ReadsWholeTableWithDeletedRowsAndHeaderFacts) {
  test::TempDir dir;
  test::write_dbf(dir / "People.dbf", people_spec());
  const Table table = read_table(dir / "People.dbf", true);
  EXPECT_EQ(table.name, "People");
  EXPECT_EQ(table.record_count, 10u);
  ASSERT_EQ(table.fields.size(), 3u);
  EXPECT_EQ(table.fields[2].decimals, 2);
  ASSERT_EQ(table.rows.size(), 10u);
  EXPECT_TRUE(table.rows[5].deleted);
  EXPECT_EQ(table.rows[3].values[0].text, "C3");
  EXPECT_EQ(table.rows[3].values[2].number, 1.5);
  EXPECT_TRUE(read_table(dir / "People.dbf", false).rows.empty());
}

TEST(DbfTableReaderTest, PageSkipsDeletedAndCountsScannedAndTotal) {
  test::TempDir dir;
  test::write_dbf(dir / "p.dbf", people_spec());
  const TablePage page = read_table_page(dir / "p.dbf", {"name"}, 5, 3);
  EXPECT_EQ(page.record_numbers, (std::vector<uint32_t>{6, 7, 8}));
  EXPECT_EQ(page.scanned, 4u);
  EXPECT_EQ(page.total, 10u);
  ASSERT_EQ(page.table.fields.size(), 1u);
  EXPECT_EQ(page.table.fields[0].name, "NAME");
  const TablePage beyond = read_table_page(dir / "p.dbf", {"name"}, 50, 3);
  EXPECT_TRUE(beyond.table.rows.empty());
  EXPECT_EQ(beyond.total, 10u);
}

TEST(DbfTableReaderTest, ProjectionNamingNothingKeepsNoFields) {
  test::TempDir dir;
  test::write_dbf(dir / "p.dbf", people_spec());
  const Table table = read_table_projected(dir / "p.dbf", {"nope"});
  EXPECT_TRUE(table.fields.empty());
  ASSERT_EQ(table.rows.size(), 10u);
  EXPECT_TRUE(table.rows[0].values.empty());
}

TEST(DbfTableReaderTest, TrimmedAndExactPredicates) {
  test::TempDir dir;
  test::write_dbf(dir / "p.dbf", people_spec());
  const Table trimmed = read_table_where(dir / "p.dbf", {"CODE"}, "name", "  N1 ");
  ASSERT_EQ(trimmed.rows.size(), 3u);  // records 1, 4, 7
  EXPECT_EQ(trimmed.rows[1].values[0].text, "C4");
  EXPECT_TRUE(read_table_where_exact(dir / "p.dbf", {"CODE"}, "NAME", "N1").rows.empty());
  const TableSelection exact =
      select_table_where_exact(dir / "p.dbf", {"CODE"}, "NAME", "N1      ");
  EXPECT_EQ(exact.record_numbers, (std::vector<uint32_t>{1, 4, 7}));
  EXPECT_TRUE(exact.table.path.empty());
  EXPECT_THROW(read_table_where(dir / "p.dbf", {}, "MISSING", "x"), std::runtime_error);
}

TEST(DbfTableReaderTest, BaselineModeGivesSameRows) {
  test::TempDir dir;
  test::write_dbf(dir / "p.dbf", people_spec());
  const Table normal = read_table_projected(dir / "p.dbf", {"SUM", "code", "CODE"});
  for (const char16_t* mode : {u"baseline", u"Baseline"}) {
    platform::set_environment_variable(u"PELMORA77_DBF_READ_MODE", std::u16string(mode));
    const Table other = read_table_projected(dir / "p.dbf", {"SUM", "code", "CODE"});
    ASSERT_EQ(other.fields.size(), normal.fields.size());
    ASSERT_EQ(other.rows.size(), normal.rows.size());
    for (size_t i = 0; i < normal.rows.size(); ++i) {
      ASSERT_EQ(other.rows[i].values.size(), 2u);
      EXPECT_EQ(other.rows[i].values[0].raw, normal.rows[i].values[0].raw);
      EXPECT_EQ(other.rows[i].values[1].raw, normal.rows[i].values[1].raw);
    }
  }
  platform::set_environment_variable(u"PELMORA77_DBF_READ_MODE", std::nullopt);
}

TEST(DbfTableReaderTest, CountsReadsOfTheInstalledBlock) {
  test::TempDir dir;
  test::write_dbf(dir / "p.dbf", people_spec());
  data::ProviderTelemetryCounters counters;
  {
    data::ProviderCountersScope scope(counters);
    read_table(dir / "p.dbf", true);
  }
  EXPECT_EQ(counters.opens, 1u);
  EXPECT_EQ(counters.seeks, 4u);
  EXPECT_EQ(counters.decoded_rows, 10u);
  EXPECT_EQ(counters.read_bytes, 32u + 32 + 3 * 32 + 1 + 10 * 19);
}

TEST(DbfTableReaderTest, ToleratesShortFilesAndOddDescriptors) {
  test::TempDir dir;
  std::string bytes = test::build_dbf(people_spec());
  // Header count above the records present, end mark and a partial record after them.
  bytes.resize(bytes.size() - 1 - 19 - 5);
  test::write_file(dir / "short.dbf", bytes);
  const Table table = read_table(dir / "short.dbf", true);
  EXPECT_EQ(table.record_count, 10u);
  EXPECT_EQ(table.rows.size(), 8u);

  std::string unnamed = test::build_dbf(people_spec());
  std::fill(unnamed.begin() + 32 + 64, unnamed.begin() + 32 + 64 + 11, '\0');
  test::write_file(dir / "unnamed.dbf", unnamed);
  EXPECT_EQ(read_table(dir / "unnamed.dbf", false).fields[2].name, "FIELD3");

  test::DbfSpec wide;
  wide.fields = {{"MEMO", 'C', 300}};
  wide.rows.push_back({false, {"text"}});
  test::write_dbf(dir / "wide.dbf", wide);
  const Table wide_table = read_table(dir / "wide.dbf", true);
  EXPECT_EQ(wide_table.fields[0].length, 300);
  EXPECT_EQ(wide_table.rows[0].values[0].text, "text");

  std::string empty(33, '\0');
  put_u16(empty, 8, 33);
  put_u16(empty, 10, 1);
  empty[32] = 0x0D;
  test::write_file(dir / "empty.dbf", empty);
  const Table no_fields = read_table(dir / "empty.dbf", true);
  EXPECT_TRUE(no_fields.fields.empty());
  EXPECT_TRUE(no_fields.rows.empty());
}

TEST(DbfTableReaderTest, DamagedTablesGiveTheirErrors) {
  test::TempDir dir;
  const std::string good = test::build_dbf(people_spec());
  struct Case {
    const char* name;
    std::string bytes;
    std::string error;
  };
  std::string header_32 = good;
  put_u16(header_32, 8, 32);
  std::string header_past_end = good;
  put_u16(header_past_end, 8, static_cast<uint16_t>(good.size() + 1));
  std::string zero_record = good;
  put_u16(zero_record, 10, 0);
  std::string small_record = good;  // fields of 18 bytes in records of 10
  put_u16(small_record, 10, 10);
  std::string no_fields(33, '\0');
  put_u16(no_fields, 8, 33);
  put_u16(no_fields, 10, 2);
  no_fields[32] = 0x0D;
  // The header of people_spec is 32 + 3 * 32 + 1 = 129 bytes: three descriptors and 0x0D.
  std::string header_cut_by_descriptor = good;
  put_u16(header_cut_by_descriptor, 8, 129 - 32);
  std::string header_without_terminator = good;
  put_u16(header_without_terminator, 8, 128);
  std::string zero_length_field = good;
  zero_length_field[32 + 32 + 16] = 0;  // NAME of length 0
  const std::vector<Case> cases = {
      {"short.dbf", good.substr(0, 20), "DBF is truncated: "},
      {"h32.dbf", header_32, "invalid DBF header length"},
      {"hpast.dbf", header_past_end, "invalid DBF header length"},
      {"zero.dbf", zero_record, "invalid DBF record length"},
      {"small.dbf", small_record, "DBF field exceeds record"},
      {"nofields.dbf", no_fields, "DBF has no fields"},
      {"cut.dbf", header_cut_by_descriptor, "invalid DBF header length"},
      {"noterm.dbf", header_without_terminator, "invalid DBF header length"},
      {"zerofield.dbf", zero_length_field, "invalid DBF field length"},
  };
  for (const Case& c : cases) {
    test::write_file(dir / c.name, c.bytes);
    EXPECT_EQ(read_error(dir / c.name).substr(0, c.error.size()), c.error) << c.name;
  }
  EXPECT_EQ(read_error(dir / "missing.dbf").rfind("DBF is not a regular file: ", 0), 0u);
  EXPECT_EQ(read_error(dir.path()).rfind("DBF is not a regular file: ", 0), 0u);
}

TEST(DbfTableReaderTest, FileImageKeepsEveryByteAndLocatesWholeRecords) {
  test::TempDir dir;
  std::string bytes = test::build_dbf(people_spec());
  bytes.resize(bytes.size() - 1 - 5);  // the last record cut short, no end mark
  test::write_file(dir / "short.dbf", bytes);
  const DbfFileImage image = read_dbf_file_image(dir / "short.dbf");
  EXPECT_EQ(std::string(image.bytes.begin(), image.bytes.end()), bytes);
  EXPECT_EQ(image.table.record_count, 10u);
  EXPECT_EQ(image.usable_records, 9u);
  EXPECT_TRUE(image.table.rows.empty());
  const size_t header = image.table.header_length;
  EXPECT_EQ(dbf_record_offset(image, 0), header);
  EXPECT_EQ(bytes.substr(dbf_record_offset(image, 5), 5), "*C5  ");
  EXPECT_EQ(dbf_record_offset(image, 8), header + 8 * 19);
  try {
    dbf_record_offset(image, 9);
    ADD_FAILURE() << "a partial record was located";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "DBF record index is out of range");
  }

  // A record wider than its fields is read as the table reader reads it (the writer refuses
  // it, dbf_record_update_test); fields beyond the record are refused.
  std::string wide_record = test::build_dbf(people_spec());
  put_u16(wide_record, 10, 20);
  test::write_file(dir / "wide.dbf", wide_record);
  EXPECT_EQ(read_dbf_file_image(dir / "wide.dbf").table.record_length, 20u);
  EXPECT_EQ(read_table(dir / "wide.dbf", true).rows.size(), (wide_record.size() - 129) / 20);
  std::string narrow_record = test::build_dbf(people_spec());
  put_u16(narrow_record, 10, 18);
  test::write_file(dir / "narrow.dbf", narrow_record);
  EXPECT_EQ(test::error_of([&] { read_dbf_file_image(dir / "narrow.dbf"); }),
            "DBF field exceeds record");
}

TEST(DbfRecordCheckTest, BlankNumbersBecomeZeroAndWidthsAreChecked) {
  Table table;
  table.record_length = 9;
  table.fields = {{"CODE", 'C', 3}, {"SUM", 'N', 5, 2}};
  std::string record = " abc     ";
  EXPECT_TRUE(decode_dbf_record(table, reinterpret_cast<uint8_t*>(record.data()), record.size()));
  EXPECT_EQ(record, " abc 0.00");
  EXPECT_FALSE(decode_dbf_record(table, reinterpret_cast<uint8_t*>(record.data()), record.size()));
  EXPECT_EQ(record, " abc 0.00");
  EXPECT_THROW(decode_dbf_record(table, reinterpret_cast<uint8_t*>(record.data()), 8),
               std::runtime_error);
  EXPECT_THROW(decode_dbf_record(table, nullptr, 9), std::runtime_error);
  table.record_length = 10;
  std::string longer = " abc 0.00 ";
  EXPECT_THROW(decode_dbf_record(table, reinterpret_cast<uint8_t*>(longer.data()), 10),
               std::runtime_error);
}

TEST(DbfTableReaderTest, ReadsTableWrittenByPythonDbf) {
  const fs::path sample = test::source_folder() / "storage/dbf/data/python_dbf_1251.dbf";
  const Table table = read_table(sample, true);
  ASSERT_EQ(table.fields.size(), 5u);
  EXPECT_EQ(table.fields[0].name, "NAME");
  EXPECT_EQ(table.fields[1].type, 'N');
  ASSERT_EQ(table.rows.size(), 3u);
  EXPECT_EQ(table.rows[0].values[0].text,
            "\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0 \xE2\x84\x96"
            "1");
  EXPECT_EQ(table.rows[0].values[1].number, 12.5);
  EXPECT_EQ(table.rows[1].values[2].integer, -42);
  EXPECT_EQ(table.rows[1].values[3].text, "1999-12-01");
  EXPECT_TRUE(table.rows[2].deleted);
  const Table found = read_table_where(sample, {"CNT"}, "name", "abc");
  ASSERT_EQ(found.rows.size(), 1u);
  EXPECT_EQ(found.rows[0].values[0].integer, -42);
}

}  // namespace
}  // namespace pelmora77::database

// Our codecs and writer against independent tools: a DBF written by Debian's python3-dbf
// (committed sample, command in data/make_python_dbf.py) and the compound-index reader
// index_dump of Debian's libdbd-xbase-perl, run when it is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "storage/cdx/cdx_reader.h"
#include "storage/dbf/dbf_field.h"
#include "tests/storage/cdx/cdx_fixture.h"
#include "tests/support/temp_dir.h"

namespace pelmora77::database {
namespace {

std::filesystem::path data_folder() {
  return std::filesystem::path(__FILE__).parent_path() / "data";
}

uint32_t u16(const std::string& bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8);
}

TEST(IndependentDbfTest, ReadsTableWrittenByPythonDbf) {
  const std::string bytes = test::read_file(data_folder() / "python_dbf_1251.dbf");
  ASSERT_GT(bytes.size(), 32u);
  EXPECT_EQ(static_cast<uint8_t>(bytes[29]), 0xC9);  // Windows-1251 mark
  const uint32_t header_length = u16(bytes, 8);
  const uint32_t record_length = u16(bytes, 10);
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

#ifndef _WIN32
// The keys and record numbers of a CDX written by us, as index_dump reads them.
TEST(IndependentCdxTest, IndexDumpReadsOurCdx) {
  const char* tool = "/usr/bin/index_dump";
  if (!std::filesystem::exists(tool)) GTEST_SKIP() << "index_dump is not installed";
  test::TempDir dir;
  std::vector<CdxLeafEntry> entries;
  std::vector<std::pair<std::string, uint32_t>> expected;
  for (uint32_t record = 1; record <= 100000; ++record) {
    char key[16];
    std::snprintf(key, sizeof key, "K%06u", (record * 7919u) % 90001u);
    entries.push_back({test::cdx_key(key, 10), record});
    expected.emplace_back(key, record);
  }
  std::sort(expected.begin(), expected.end());
  test::write_cdx_fixture(dir.path(), "OURS.CDX", {test::tag_spec("CODE", "CODE", 10)},
                          {{"CODE", entries}});
  const std::string command = std::string(tool) + " --type=char '" + (dir / "OURS.CDX").string() +
                              "' CODE > '" + (dir / "dump.txt").string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << test::read_file(dir / "dump.txt");
  std::istringstream dump(test::read_file(dir / "dump.txt"));
  std::vector<std::pair<std::string, uint32_t>> seen;
  std::string line;
  while (std::getline(dump, line)) {  // "key record", the key possibly padded
    const size_t space = line.rfind(' ');
    ASSERT_NE(space, std::string::npos) << line;
    std::string key = line.substr(0, space);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    seen.emplace_back(key, static_cast<uint32_t>(std::stoul(line.substr(space + 1))));
  }
  EXPECT_EQ(seen, expected);
}
#endif

}  // namespace
}  // namespace pelmora77::database

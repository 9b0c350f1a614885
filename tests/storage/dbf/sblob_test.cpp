#include "storage/dbf/sblob.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/storage/cdx/cdx_fixture.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::database {
namespace {

using test::error_of;

using test::TempDir;

const uint8_t kObject[9] = {'O', 'B', 'J', 0x01, 0x00, 0xFF, ' ', '7', 'Z'};
const std::string kObjectText(reinterpret_cast<const char*>(kObject), 9);

struct BlobRow {
  std::string field_id;
  std::string object_id;
  std::string block_number;  // the BLOCKNO bytes, right-aligned
  std::string data;
  bool deleted = false;
};

// Writes 1SBLOB.DBF with the rows and its CDX with a MAIN tag over them.
std::filesystem::path write_blob_table(
    const std::filesystem::path& dir, const std::vector<BlobRow>& rows,
    const std::string& key_expression = "FIELDID+OBJID+STR(BLOCKNO,4)") {
  test::DbfSpec spec;
  spec.fields = {
      {"FIELDID", 'C', 4, 0}, {"OBJID", 'C', 9, 0}, {"BLOCKNO", 'N', 4, 0}, {"BLOCK", 'C', 80, 0}};
  std::vector<CdxLeafEntry> entries;
  for (size_t i = 0; i < rows.size(); ++i) {
    const BlobRow& row = rows[i];
    std::string number = row.block_number;
    number.insert(0, 4 - std::min<size_t>(4, number.size()), ' ');
    spec.rows.push_back({row.deleted, {row.field_id, row.object_id, number, row.data}});
    const std::string key = row.field_id + row.object_id + number;
    if (!row.deleted)
      entries.push_back({CdxKey(key.begin(), key.end()), static_cast<uint32_t>(i + 1)});
  }
  const auto table = dir / "1SBLOB.DBF";
  test::write_dbf(table, spec);
  test::write_cdx_fixture(dir, "1SBLOB.CDX",
                          {test::tag_spec("MAIN", key_expression, 17, ".NOT.DELETED()")},
                          {{"MAIN", entries}});
  return table;
}

std::vector<BlobRow> rows_of(const BlobChain& chain) {
  std::vector<BlobRow> rows;
  for (const BlobBlock& block : chain.blocks) {
    rows.push_back({chain.field_id, chain.object_id, std::to_string(block.number), block.data});
  }
  return rows;
}

TEST(BlobFieldIdTest, Base36RightAligned) {
  EXPECT_EQ(blob_field_id_text(1), "   1");
  EXPECT_EQ(blob_field_id_text(35), "   Z");
  EXPECT_EQ(blob_field_id_text(36), "  10");
  EXPECT_EQ(blob_field_id_text(1679615), "ZZZZ");
  EXPECT_EQ(error_of([] { blob_field_id_text(1679616); }), "BLOB field id exceeds C4 base36");
  EXPECT_EQ(error_of([] { blob_field_id_text(0); }), "BLOB field id is zero");
}

TEST(BlobChainTest, EncodedChainsRoundTripThroughTheMainTag) {
  struct Case {
    size_t payload;
    size_t blocks;
  };
  // 0, 1, 80, 81 and many blocks' worth of payload; 71 and 72 bytes straddle the first block.
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{71, 1}, Case{72, 2}, Case{80, 2}, Case{81, 2},
                        Case{151, 2}, Case{152, 3}, Case{5000, 63}}) {
    TempDir dir;
    std::string text;
    for (size_t i = 0; i < c.payload; ++i)
      text += i % 7 == 0 ? "Ж" : std::string(1, char('a' + i % 26));
    // Cyrillic letters take two UTF-8 bytes but one Windows-1251 byte.
    const size_t payload_bytes = c.payload;
    const BlobChain chain = encode_blob_payload(0x2A, kObject, 9, text);
    ASSERT_EQ(chain.blocks.size(), c.blocks) << payload_bytes;
    EXPECT_EQ(chain.field_id, "  16");
    EXPECT_EQ(chain.object_id, kObjectText);
    if (c.blocks > 0) {
      char header[16];
      std::snprintf(header, sizeof header, "%-9zx", payload_bytes);
      EXPECT_EQ(chain.blocks[0].data.substr(0, 9), header);
      EXPECT_EQ(chain.blocks.back().data.size(), 80u);
    }
    // A foreign value sharing the table, rows stored in reverse order.
    std::vector<BlobRow> rows = rows_of(chain);
    std::reverse(rows.begin(), rows.end());
    rows.push_back({"  17", kObjectText, "0", "3        abc"});
    const auto table = write_blob_table(dir.path(), rows);
    const auto read = read_blob_chain(table, kObject, 9, 0x2A);
    if (c.payload == 0) {
      EXPECT_FALSE(read.has_value());
    } else {
      EXPECT_EQ(read, text) << payload_bytes;
    }
    EXPECT_EQ(read_blob_chain(table, kObject, 9, 0x2B), "abc");
  }
  const BlobChain largest = encode_blob_payload(1, kObject, 9, std::string(799991, 'x'));
  EXPECT_EQ(largest.blocks.size(), 10000u);
  EXPECT_EQ(largest.blocks.back().number, 9999u);
  EXPECT_EQ(error_of([] { encode_blob_payload(1, kObject, 9, std::string(799992, 'x')); }),
            "BLOB payload exceeds BLOCKNO N4 capacity");
  EXPECT_EQ(error_of([] { encode_blob_payload(1, kObject, 8, "x"); }),
            "BLOB object id must contain exactly 9 raw bytes");
  EXPECT_THROW(encode_blob_payload(1, kObject, 9, "\xE2\x82\xAC\xF0\x9F\x98\x80"),
               std::runtime_error);
}

TEST(BlobChainTest, BrokenChainsAreRefused) {
  const std::string pad(71, ' ');
  struct Case {
    std::vector<BlobRow> rows;
    std::string message;
  };
  const std::string full(80, 'y');
  const std::vector<Case> cases{
      {{{"   1", kObjectText, "0", "0" + std::string(8, ' ') + pad}}, "active zero-length chain"},
      {{{"   1", kObjectText, "0", "12C      " + pad}}, "length/block count mismatch"},
      {{{"   1", kObjectText, "0", "a0 x     " + pad}}, "length header padding"},
      {{{"   1", kObjectText, "0", "xyz      " + pad}}, "non-hex length header"},
      {{{"   1", kObjectText, "0", " 5       " + pad}}, "empty length header"},
      {{{"   1", kObjectText, "0", "123456789" + pad}}, "length header overflow"},
      {{{"   1", kObjectText, "0", "d7       " + pad}, {"   1", kObjectText, "2", full}},
       "non-contiguous BLOCKNO chain"},
      {{{"   1", kObjectText, "0", "5        " + pad}, {"   1", kObjectText, "1", full}},
       "length/block count mismatch"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const auto table = write_blob_table(dir.path(), c.rows);
    EXPECT_EQ(error_of([&] { read_blob_chain(table, kObject, 9, 1); }),
              "invalid 1SBLOB " + c.message);
  }
  // 12C in upper case reads as 300 bytes (4 blocks).
  TempDir dir;
  std::vector<BlobRow> rows{{"   1", kObjectText, "0", "12C      " + std::string(71, 'q')}};
  for (int i = 1; i <= 3; ++i)
    rows.push_back({"   1", kObjectText, std::to_string(i), std::string(80, 'q')});
  const auto table = write_blob_table(dir.path(), rows);
  EXPECT_EQ(read_blob_chain(table, kObject, 9, 1), std::string(300, 'q'));
}

// Records may be longer than the four fields (the table reader allows it); a row that the index
// names beyond the table is refused as every index-selected read refuses it.
TEST(BlobChainTest, LongerRecordsAreReadAndRowsBeyondTheTableRefused) {
  TempDir dir;
  const auto table =
      write_blob_table(dir.path(), rows_of(encode_blob_payload(1, kObject, 9, "hi")));
  std::string bytes = test::read_file(table);
  const size_t header = 32 + 4 * 32 + 1;
  const size_t width = 1 + 4 + 9 + 4 + 80;
  std::string longer = bytes.substr(0, header) + bytes.substr(header, width) + "##" + "\x1A";
  longer[10] = static_cast<char>(width + 2);
  test::write_file(table, longer);
  EXPECT_EQ(read_blob_chain(table, kObject, 9, 1), "hi");

  const std::string key = "   1" + kObjectText + "   0";
  std::filesystem::remove(dir / "1SBLOB.CDX");
  test::write_cdx_fixture(
      dir.path(), "1SBLOB.CDX",
      {test::tag_spec("MAIN", "FIELDID+OBJID+STR(BLOCKNO,4)", 17, ".NOT.DELETED()")},
      {{"MAIN", {{CdxKey(key.begin(), key.end()), 2}}}});
  EXPECT_EQ(error_of([&] { read_blob_chain(table, kObject, 9, 1); }),
            "DBF physical row outside source");
}

TEST(BlobChainTest, TableAndTagContractsAreChecked) {
  TempDir dir;
  const auto spaced =
      write_blob_table(dir.path(), rows_of(encode_blob_payload(1, kObject, 9, "hi")),
                       "fieldid + objid + str(blockno, 4)");
  EXPECT_EQ(read_blob_chain(spaced, kObject, 9, 1), "hi");

  TempDir other;
  const auto wrong = write_blob_table(other.path(), {}, "FIELDID+OBJID");
  EXPECT_EQ(error_of([&] { read_blob_chain(wrong, kObject, 9, 1); }),
            "invalid 1SBLOB CDX MAIN tag contract");

  const std::vector<Field> good{
      {"FIELDID", 'C', 4, 0}, {"OBJID", 'C', 9, 0}, {"BLOCKNO", 'N', 4, 0}, {"BLOCK", 'C', 80, 0}};
  EXPECT_NO_THROW(check_blob_table_schema(good));
  std::vector<Field> bad = good;
  bad[2].decimals = 1;
  EXPECT_EQ(error_of([&] { check_blob_table_schema(bad); }),
            "invalid 1SBLOB DBF schema for BLOCKNO");
  bad = good;
  bad[1].name = "objid";
  EXPECT_EQ(error_of([&] { check_blob_table_schema(bad); }), "invalid 1SBLOB DBF schema for OBJID");
  bad.pop_back();
  EXPECT_EQ(error_of([&] { check_blob_table_schema(bad); }),
            "invalid 1SBLOB DBF schema field count");
}

}  // namespace
}  // namespace pelmora77::database

// Damaged CDX files fail with "invalid CDX: ..." and never loop or read outside the file.
#include <gtest/gtest.h>

#include "storage/cdx/cdx_format.h"
#include "storage/cdx/cdx_reader.h"
#include "storage/cdx/cdx_reader_cache.h"
#include "storage/cdx/cdx_reader_cache_internal.h"
#include "tests/storage/cdx/cdx_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::database {
namespace {

using test::cdx_key;

using test::invalid;

std::string error_of_parse(const std::string& bytes, const CdxTagHeader& header) {
  return test::error_of([&] {
    parse_cdx_node({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, 0, header,
                   false);
  });
}

class CdxDamageTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string good;  // a file of several leaves under one interior root
  uint32_t root = 0;
  std::vector<uint32_t> leaves;

  void SetUp() override {
    std::vector<CdxLeafEntry> entries;
    for (uint32_t r = 1; r <= 200; ++r) {
      char key[16];
      std::snprintf(key, sizeof key, "%03u%07u", r, r * 7919u % 10000000u);
      entries.push_back({cdx_key(key, 10), r});
    }
    test::write_cdx_fixture(dir.path(), "GOOD.CDX", {test::tag_spec("NAME", "NAME")},
                            {{"NAME", entries}});
    good = test::read_file(dir / "GOOD.CDX");
    root = read_cdx_u32(bytes(), 1024);
    for (uint32_t page = 2048; page < root; page += 512) leaves.push_back(page);
    ASSERT_GT(leaves.size(), 3u);
  }
  CdxByteView bytes() const { return {reinterpret_cast<const uint8_t*>(good.data()), good.size()}; }

  // The error of a full walk and of a seek over the damaged bytes.
  std::string error_of_walks(const std::string& damaged) {
    test::write_file(dir / "BAD.CDX", damaged);
    std::string message;
    for (bool descending : {false, true}) {
      try {
        scan_cdx_range(
            dir / "BAD.CDX", "NAME", cdx_key("0"), {}, 64, [](const CdxRecordBatch&) {},
            descending);
        seek_cdx_prefix(dir / "BAD.CDX", "NAME", cdx_key("1"), 0, 500, true);
      } catch (const std::exception& e) {
        message = e.what();
      }
    }
    return message;
  }
};

TEST_F(CdxDamageTest, BrokenFilesGiveTheirError) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    std::string error;
  };
  const uint32_t last = leaves.back();
  const std::vector<Case> cases = {
      {"sibling cycle", [&](std::string& b) { test::put_cdx_u32(b, last + 8, leaves.front()); },
       invalid("leaf node cycle")},
      {"left sibling cycle",
       [&](std::string& b) { test::put_cdx_u32(b, leaves.front() + 4, last); },
       invalid("leaf node cycle")},
      {"interior cycle",
       [&](std::string& b) {
         const uint32_t child_at = root + 12 + 10 + 4;
         b[child_at] = b[child_at + 1] = 0;
         b[child_at + 2] = static_cast<char>(root >> 8);
         b[child_at + 3] = static_cast<char>(root & 0xFF);
       },
       invalid("interior node cycle")},
      {"root beyond the end", [&](std::string& b) { test::put_cdx_u32(b, 1024, 0x7FFFFE00); },
       invalid("node outside file")},
      {"truncated page", [&](std::string& b) { b.resize(b.size() - 100); },
       invalid("node outside file")},
      {"truncated header", [&](std::string& b) { b.resize(1023); }, invalid("header outside file")},
      {"key longer than the key length",
       [&](std::string& b) { b[leaves[1] + 25] = static_cast<char>(0xF0); },  // trailing 15
       invalid("leaf key compression")},
      {"packed width 9", [&](std::string& b) { b[leaves[1] + 23] = 9; },
       invalid("leaf packed entries")},
      {"record zero", [&](std::string& b) { b[leaves[0] + 24] = 0; },
       invalid("CDX record number is zero")},
      {"attributes", [&](std::string& b) { b[leaves[2]] = 8; }, invalid("node attributes")},
      {"sibling -2", [&](std::string& b) { test::put_cdx_u32(b, leaves[2] + 8, 0xFFFFFFFEu); },
       invalid("node sibling")},
      {"not compound", [&](std::string& b) { b[1024 + 14] = 0x20; },
       invalid("not compound header")},
      {"interior where a leaf belongs",
       [&](std::string& b) { test::put_cdx_u32(b, leaves[1] + 8, root); },
       invalid("expected leaf node")},
  };
  for (const Case& c : cases) {
    std::string damaged = good;
    c.damage(damaged);
    EXPECT_EQ(error_of_walks(damaged), c.error) << c.what;
  }
}

TEST_F(CdxDamageTest, DirectoryCyclesAndCachedFailures) {
  // Directory root turned into an interior node that points at itself.
  std::string damaged = good;
  const uint32_t directory_root = read_cdx_u32(bytes(), 0);
  damaged[directory_root] = 0;
  damaged[directory_root + 2] = 1;
  damaged[directory_root + 3] = 0;
  const uint32_t child_at = directory_root + 12 + 10 + 4;
  for (int i = 0; i < 4; ++i)
    damaged[child_at + i] = static_cast<char>(directory_root >> (24 - 8 * i));
  test::write_file(dir / "BAD.CDX", damaged);
  CdxReadStats scope;
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      seek_cdx_prefix(dir / "BAD.CDX", "NAME", cdx_key("1"), 0, 1, false);
      FAIL() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), invalid("directory node cycle"));
    }
  }
  EXPECT_EQ(scope.counters().reader_misses, 2u);  // the failed reader was not kept
  EXPECT_EQ(current_cdx_reader(), nullptr);
}

TEST(CdxNodeParseTest, LimitsOfHeadersAndPages) {
  CdxTagHeader header;
  header.key_length = 10;
  std::string page(512, '\0');
  page[0] = 2;
  page[23] = 8;
  test::put_cdx_u16(page, 2, 62);
  const auto parse = [&](const std::string& b, uint64_t at = 0) {
    return parse_cdx_node({reinterpret_cast<const uint8_t*>(b.data()), b.size()}, at, header,
                          false);
  };
  EXPECT_THROW(parse(page), std::runtime_error);
  test::put_cdx_u16(page, 2, 61);
  page[20] = 32;  // every entry: record 0, duplicate 0, trailing 0 -> 10 stored bytes each
  EXPECT_EQ(error_of_parse(page, header), invalid("leaf key bytes"));
  EXPECT_EQ(error_of_parse(std::string(511, '\0'), header), invalid("node outside file"));

  // Two keys: ABC (trailing 7) and ABD sharing two bytes.
  std::string leaf(512, '\0');
  leaf[0] = 3;
  leaf[2] = 2;
  leaf[20] = 8;
  leaf[21] = 4;
  leaf[23] = 2;
  test::put_cdx_u32(leaf, 14, 0xFF);
  leaf[18] = 0x0F;
  leaf[19] = 0x0F;
  leaf[24] = 1;
  leaf[25] = static_cast<char>(7 << 4);
  leaf[26] = 2;
  leaf[27] = static_cast<char>((7 << 4) | 2);
  leaf.replace(509, 3, "ABC");
  leaf[508] = 'D';
  CdxNode node = parse(leaf);
  ASSERT_EQ(node.leaf_entries.size(), 2u);
  EXPECT_EQ(test::key_text(node.leaf_entries[0].key), "ABC");
  EXPECT_EQ(test::key_text(node.leaf_entries[1].key), "ABD");
  node = parse_cdx_node({reinterpret_cast<const uint8_t*>(leaf.data()), 512}, 0, header, true);
  EXPECT_EQ(test::key_text(node.leaf_entries[1].key), "ABD       ");
  leaf[25] = static_cast<char>((7 << 4) | 1);  // the first key claims a shared byte
  EXPECT_EQ(error_of_parse(leaf, header), invalid("leaf key prefix"));

  std::string interior(512, '\0');
  test::put_cdx_u16(interior, 2, 28);
  EXPECT_EQ(error_of_parse(interior, header), invalid("interior entries"));
  test::put_cdx_u16(interior, 2, 27);
  EXPECT_EQ(parse(interior).interior_entries.size(), 27u);
  interior[0] = 5;  // root bit and an unused bit: still interior
  EXPECT_NO_THROW(parse(interior));
}

}  // namespace
}  // namespace pelmora77::database

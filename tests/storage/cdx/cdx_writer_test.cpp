#include "storage/cdx/cdx_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "storage/cdx/cdx_format.h"
#include "storage/cdx/cdx_reader.h"
#include "storage/cdx/cdx_writer_internal.h"
#include "tests/storage/cdx/cdx_fixture.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::database {
namespace {

using test::error_of;

using test::cdx_key;
using test::TempDir;

using test::invalid;

TEST(CdxLeafPackingTest, WidthsFollowKeyLengthAndLargestRecord) {
  struct Case {
    uint16_t key_length;
    uint32_t max_record;
    uint8_t entry_bytes, record_bits;
    uint32_t record_mask;
  };
  for (const Case& c : {Case{10, 1000, 3, 16, 0xFFFF}, Case{10, 0, 2, 8, 0xFF},
                        Case{10, 0xFFFFFFFF, 5, 32, 0xFFFFFFFF}}) {
    const CdxLeafPacking p = cdx_leaf_packing(c.key_length, c.max_record);
    EXPECT_EQ(p.entry_bytes, c.entry_bytes) << c.max_record;
    EXPECT_EQ(p.record_bits, c.record_bits);
    EXPECT_EQ(p.record_mask, c.record_mask);
    EXPECT_EQ(p.duplicate_bits, 4);
    EXPECT_EQ(p.duplicate_mask, 0x0F);
    EXPECT_EQ(p.trailing_mask, 0x0F);
  }
  EXPECT_EQ(error_of([] { cdx_leaf_packing(1, 0x80000000u); }), invalid("writer record bit width"));
  EXPECT_EQ(error_of([] { cdx_leaf_packing(0, 1); }), invalid("writer key length"));
  EXPECT_EQ(error_of([] { cdx_leaf_packing(489, 1); }), invalid("writer key length"));
}

TEST(CdxTreePlanTest, EvenSplitAndInteriorLevels) {
  EXPECT_EQ(split_cdx_evenly(55, 27), (std::vector<uint32_t>{19, 18, 18}));
  EXPECT_EQ(split_cdx_evenly(28, 27), (std::vector<uint32_t>{14, 14}));
  EXPECT_EQ(error_of([] { split_cdx_evenly(0, 27); }), invalid("writer empty tree capacity"));

  // Key length 10, records below 65,536, no shared leading bytes: 13 bytes per entry, 37 fit.
  std::vector<CdxLeafEntry> distinct;
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijkl";
  for (uint32_t i = 0; i < 38; ++i)
    distinct.push_back({cdx_key(std::string(10, letters[i])), 1000 + i});
  EXPECT_EQ(plan_cdx_leaves(distinct, 10), (std::vector<uint32_t>{37, 1}));

  // Ascending numeric keys: the first N whose leaves number exactly `leaves`.
  std::vector<CdxLeafEntry> numbered;
  for (uint32_t i = 1; i <= 40000; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "%010u", i * 7919u);
    numbered.push_back({cdx_key(key), i});
  }
  const auto entries_for_leaves = [&](size_t leaves) {
    size_t low = 1, high = numbered.size();
    while (low < high) {
      const size_t middle = (low + high) / 2;
      std::vector<CdxLeafEntry> prefix(numbered.begin(), numbered.begin() + middle);
      if (plan_cdx_leaves(prefix, 10).size() < leaves)
        low = middle + 1;
      else
        high = middle;
    }
    return std::vector<CdxLeafEntry>(numbered.begin(), numbered.begin() + low);
  };
  struct Case {
    size_t leaves;
    std::vector<size_t> level_sizes;  // children per interior node right above the leaves
  };
  for (const Case& c : {Case{27, {27}}, Case{28, {14, 14}}, Case{55, {19, 18, 18}}}) {
    const CdxTreePlan plan = build_cdx_tree(entries_for_leaves(c.leaves), 10);
    std::vector<size_t> sizes;
    size_t leaves = 0;
    for (const CdxPlannedNode& node : plan.nodes) {
      if (node.is_leaf)
        ++leaves;
      else if (node.children.front() < c.leaves)
        sizes.push_back(node.children.size());
    }
    EXPECT_EQ(leaves, c.leaves);
    EXPECT_EQ(sizes, c.level_sizes) << c.leaves;
    EXPECT_EQ(plan.root, plan.nodes.size() - 1);
  }

  EXPECT_EQ(build_cdx_tree({{cdx_key(std::string(243, 'A')), 1}}, 243).nodes.size(), 1u);
  std::vector<CdxLeafEntry> wide;
  for (uint32_t i = 0; i < 3; ++i) wide.push_back({cdx_key(std::string(243, 'A' + i)), i + 1});
  EXPECT_EQ(error_of([&] { build_cdx_tree(wide, 243); }), invalid("writer interior capacity"));
  for (auto& entry : wide) entry.key.pop_back();
  EXPECT_GT(build_cdx_tree(wide, 242).nodes.size(), 3u);

  EXPECT_EQ(error_of([] {
              build_cdx_tree({{cdx_key("ABCDEFGHI"), 1}}, 10);
            }),
            invalid("writer key width"));
  EXPECT_EQ(error_of([] {
              build_cdx_tree({{cdx_key("ABCDEFGHIJ"), 0}}, 10);
            }),
            invalid("writer record number is zero"));
}

TEST(CdxLeafEncodingTest, SpacesAndDuplicatesAreCompressed) {
  const std::vector<CdxLeafEntry> entries = {{cdx_key("", 10), 7}, {cdx_key("", 10), 3}};
  const CdxTreePlan plan = build_cdx_tree(entries, 10);
  ASSERT_EQ(plan.nodes.size(), 1u);
  std::vector<uint8_t> page(512, 0);
  encode_cdx_leaf(page, 0, plan.nodes[0].leaf_entries, 10, cdx_leaf_packing(10, 7));
  CdxTagHeader header;
  header.key_length = 10;
  page[0] = 3;
  page[2] = 2;
  const CdxNode node = parse_cdx_node(page, 0, header, true);
  ASSERT_EQ(node.leaf_entries.size(), 2u);
  EXPECT_EQ(node.leaf_entries[0].record, 3u);  // the smaller record first
  EXPECT_EQ(node.leaf_entries[1].record, 7u);
  EXPECT_EQ(node.leaf_entries[1].key, cdx_key("", 10));
  EXPECT_EQ(page[12] | (page[13] << 8), 488 - 2 * 2);  // no key bytes stored at all
}

// The duplicate and trailing counts of a leaf entry live under one-byte masks: an all-space key
// of the longest length must still read back, and a longer key length is refused.
TEST(CdxLeafEncodingTest, LongestKeysReadBackAndLongerAreRefused) {
  for (const uint16_t length : {uint16_t{240}, uint16_t{255}}) {
    const std::vector<CdxLeafEntry> entries = {{cdx_key("", length), 1},
                                               {cdx_key("A", length), 2},
                                               {cdx_key(std::string(length, 'B')), 3},
                                               {cdx_key(std::string(length - 1, 'B') + "C"), 4}};
    std::vector<uint8_t> page(512, 0);
    encode_cdx_leaf(page, 0, entries, length, cdx_leaf_packing(length, 4));
    CdxTagHeader header;
    header.key_length = length;
    page[0] = 3;
    page[2] = static_cast<uint8_t>(entries.size());
    const CdxNode node = parse_cdx_node(page, 0, header, true);
    ASSERT_EQ(node.leaf_entries.size(), entries.size()) << length;
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(node.leaf_entries[i].key, entries[i].key) << length << " entry " << i;
      EXPECT_EQ(node.leaf_entries[i].record, entries[i].record);
    }
  }
  for (const uint16_t length : {uint16_t{256}, uint16_t{300}}) {
    EXPECT_EQ(error_of([&] { cdx_leaf_packing(length, 1); }), invalid("writer key length"));
    EXPECT_EQ(error_of([&] {
                build_cdx_tree({{cdx_key("", length), 1}}, length);
              }),
              invalid("writer key length"))
        << length;
  }
}

// Every page, and so every sibling offset written, stays below 2^31.
TEST(CdxTreePlanTest, PagesStopBelowTwoGibibytes) {
  const CdxTreePlan one_leaf = build_cdx_tree({{cdx_key("A", 10), 1}}, 10);
  struct Case {
    uint64_t first_page;
    bool fits;
  };
  for (const Case& c : {Case{0x7FFFFC00u, true}, Case{0x7FFFFE00u, true}, Case{0x80000000u, false},
                        Case{0xFFFFFC00u, false}}) {
    CdxTreePlan plan = one_leaf;
    uint64_t next_page = c.first_page;
    const std::string error = error_of([&] { assign_cdx_pages(plan, next_page); });
    EXPECT_EQ(error, c.fits ? "" : invalid("writer CDX exceeds offset range")) << c.first_page;
    if (c.fits) {
      EXPECT_EQ(plan.nodes[0].page, c.first_page);
    }
  }
}

class CdxWriteTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path template_path = dir / "T.CDX";
  std::filesystem::path output = dir / "OUT.CDX";

  void make_template(std::vector<test::CdxTagSpec> tags, uint32_t version = 0) {
    test::write_cdx_template(template_path, {std::move(tags), 10, version});
  }
};

TEST_F(CdxWriteTest, EmptyTagIsOneRootLeafAndHeadersAreRebuilt) {
  make_template({test::tag_spec("DOCTYPE", "IDDOC"),
                 test::tag_spec("ACDATETIM", "DATE_TIME", 10, "!ISDELETED()")},
                5);
  write_cdx(template_path, output, [](const CdxTagMetadata& tag) {
    EXPECT_FALSE(tag.descending);
    return CdxTagEntries{tag.name, {}};
  });
  const std::vector<uint8_t> bytes = test::file_bytes(output);
  ASSERT_EQ(bytes.size(), 1024u * 3 + 512 * 3);
  // Directory version bumped from 5 to 6, tag versions and free lists zero.
  EXPECT_EQ(read_cdx_be32(bytes, 8), 6u);
  EXPECT_EQ(read_cdx_u32(bytes, 4), 0u);
  EXPECT_EQ(read_cdx_be32(bytes, 1024 + 8), 0u);
  // Tag trees from 3072, in directory order: ACDATETIM's root leaf then DOCTYPE's.
  EXPECT_EQ(read_cdx_u32(bytes, 1024), 3072u);
  EXPECT_EQ(read_cdx_u32(bytes, 2048), 3584u);
  EXPECT_EQ(bytes[3072], 3);
  EXPECT_EQ(read_cdx_u16(bytes, 3072 + 2), 0);
  EXPECT_EQ(read_cdx_u32(bytes, 3072 + 4), 0xFFFFFFFFu);
  EXPECT_EQ(read_cdx_u16(bytes, 3072 + 12), 488);
  EXPECT_EQ(bytes[3072 + 23], 2);
  EXPECT_EQ(bytes[3072 + 20], 8);

  const std::vector<CdxTagMetadata> tags = read_cdx_tags(output);
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[0].name, "ACDATETIM");
  EXPECT_EQ(tags[0].header_offset, 1024u);
  EXPECT_EQ(tags[0].filter_expression, "!ISDELETED()");
  EXPECT_EQ(tags[1].name, "DOCTYPE");
  EXPECT_EQ(tags[1].header_offset, 2048u);
  EXPECT_EQ(tags[1].key_expression, "IDDOC");
}

TEST_F(CdxWriteTest, OutputDoesNotDependOnProducerOrder) {
  make_template({test::tag_spec("NAME", "NAME")});
  std::vector<CdxLeafEntry> entries;
  for (uint32_t i = 1; i <= 300; ++i) entries.push_back({cdx_key(std::to_string(i % 97), 10), i});
  const auto write_with = [&](const std::filesystem::path& path, std::vector<CdxLeafEntry> given) {
    write_cdx(template_path, path, [&](const CdxTagMetadata&) {
      return CdxTagEntries{"name", given};  // other letter case is accepted
    });
  };
  write_with(output, entries);
  std::shuffle(entries.begin(), entries.end(), std::mt19937(7));
  write_with(dir / "SHUFFLED.CDX", entries);
  EXPECT_EQ(test::file_bytes(output), test::file_bytes(dir / "SHUFFLED.CDX"));
}

TEST_F(CdxWriteTest, RefusesBadArgumentsAndTemplates) {
  make_template({test::tag_spec("NAME", "NAME")});
  const CdxTagProducer empty_tag = [](const CdxTagMetadata& tag) {
    return CdxTagEntries{tag.name, {}};
  };
  std::filesystem::create_directory(dir / "sub");
  EXPECT_EQ(error_of([&] { write_cdx(template_path, dir / "sub" / ".." / "T.CDX", empty_tag); }),
            "CDX output must differ from template");
  test::write_file(output, "x");
  EXPECT_EQ(error_of([&] { write_cdx(template_path, output, empty_tag); }),
            "CDX output already exists");
  std::filesystem::remove(output);
  EXPECT_EQ(error_of([&] { write_cdx(template_path, output, nullptr); }),
            "CDX tag producer is empty");
  EXPECT_EQ(error_of([&] {
              write_cdx(template_path, dir / "A.CDX", [](const CdxTagMetadata&) {
                return CdxTagEntries{"OTHER", {}};
              });
            }),
            "CDX producer returned a mismatched tag");

  make_template({test::tag_spec("NAME", "NAME", 10, "", true)});
  bool called = false;
  EXPECT_EQ(error_of([&] {
              write_cdx(template_path, dir / "B.CDX", [&](const CdxTagMetadata& tag) {
                called = true;
                return CdxTagEntries{tag.name, {}};
              });
            }),
            "descending CDX tag serialization is unsupported");
  EXPECT_FALSE(called);

  make_template({test::tag_spec("NAME", "NAME")}, 0xFFFFFFFFu);
  EXPECT_EQ(error_of([&] { write_cdx(template_path, dir / "C.CDX", empty_tag); }),
            invalid("writer CDX version overflow"));

  make_template({});
  EXPECT_EQ(error_of([&] { write_cdx(template_path, dir / "D.CDX", empty_tag); }),
            invalid("writer template has no tags"));
  EXPECT_EQ(error_of([&] { write_cdx(dir / "MISSING.CDX", dir / "E.CDX", empty_tag); }),
            "cannot open CDX: " + (dir / "MISSING.CDX").string());
}

TEST(CdxByteHelpersTest, StoresRefuseOutOfRange) {
  std::vector<uint8_t> bytes(6, 0);
  store_cdx_u32_be(bytes, 2, 0x01020304);
  EXPECT_EQ(load_cdx_u32_be(bytes, 2), 0x01020304u);
  EXPECT_EQ(load_cdx_u32_le(bytes, 2), 0x04030201u);
  EXPECT_EQ(error_of([&] { store_cdx_u32_le(bytes, 3, 1); }), invalid("writer u32 outside file"));
  EXPECT_EQ(error_of([&] { store_cdx_u32_be(bytes, 7, 1); }), invalid("writer be32 outside file"));
  EXPECT_EQ(error_of([&] { store_cdx_u16_le(bytes, 5, 1); }), invalid("writer u16 outside file"));
  EXPECT_EQ(error_of([&] { load_cdx_u32_le(bytes, 3); }), invalid("u32 outside file"));
  EXPECT_EQ(error_of([&] { finish_cdx_header(bytes, 0, false); }),
            invalid("writer header outside output"));
}

#ifndef _WIN32
// The keys and record numbers of a CDX written by us, as index_dump of Debian's
// libdbd-xbase-perl, a reader independent of ours, reads them (when it is installed).
TEST(IndependentCdxTest, IndexDumpReadsOurCdx) {
  const char* tool = "/usr/bin/index_dump";
  if (!test::outside_tool_present(std::filesystem::exists(tool), "index_dump")) return;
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

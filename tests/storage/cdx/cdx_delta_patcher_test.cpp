#include "storage/cdx/cdx_delta_patcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "core/telemetry/provider_telemetry_counters.h"
#include "storage/cdx/cdx_format.h"
#include "storage/cdx/cdx_reader.h"
#include "storage/cdx/cdx_writer_internal.h"
#include "tests/storage/cdx/cdx_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::database {
namespace {

using test::error_of;

using test::cdx_key;
using test::TempDir;
using Entries = std::vector<CdxLeafEntry>;

constexpr uint16_t kWidth = 40;  // wide keys: few entries per page, deep trees from few keys

// Writes the file the transaction would produce from the source and the patch set.
void apply_patches(const std::filesystem::path& source, const CdxPatchSet& set,
                   const std::filesystem::path& output) {
  std::vector<uint8_t> bytes = test::file_bytes(source);
  ASSERT_EQ(bytes.size(), set.original_size);
  bytes.resize(set.new_size, 0);
  for (const CdxPagePatch& patch : set.patches) {
    std::copy(patch.bytes.begin(), patch.bytes.end(), bytes.begin() + patch.offset);
  }
  test::write_file(output, std::string(bytes.begin(), bytes.end()));
}

// The hand-over guarantees: ascending, non-overlapping, originals equal to the source, none
// past the original size, only ranges that really change, a 512-aligned size that never shrinks.
void expect_sound_patch_set(const std::filesystem::path& source, const CdxPatchSet& set) {
  const std::vector<uint8_t> bytes = test::file_bytes(source);
  EXPECT_EQ(set.original_size, bytes.size());
  EXPECT_GE(set.new_size, set.original_size);
  EXPECT_EQ(set.new_size % 512, 0u);
  uint64_t end = 0;
  for (const CdxPagePatch& patch : set.patches) {
    EXPECT_GE(patch.offset, end);
    EXPECT_EQ(patch.offset % 512, 0u);
    end = patch.offset + patch.bytes.size();
    EXPECT_LE(end, set.new_size);
    if (patch.offset >= set.original_size) {
      EXPECT_TRUE(patch.original.empty());
      continue;
    }
    EXPECT_LE(end, set.original_size);
    ASSERT_EQ(patch.original.size(), patch.bytes.size());
    EXPECT_TRUE(
        std::equal(patch.original.begin(), patch.original.end(), bytes.begin() + patch.offset));
    EXPECT_NE(patch.original, patch.bytes) << "a patch that changes nothing at " << patch.offset;
  }
}

Entries padded(Entries entries, uint16_t width) {
  for (CdxLeafEntry& e : entries) e.key.resize(width, ' ');
  return entries;
}

Entries read_entries(const std::filesystem::path& path, const std::string& tag, uint16_t width) {
  return padded(read_cdx_range_page(path, tag, CdxKey{0}, {}, 0, 1000000, false).entries, width);
}

Entries sorted(Entries entries, uint16_t width) {
  std::sort(entries.begin(), entries.end(), [width](const auto& a, const auto& b) {
    const int order = compare_cdx_keys(a.key, b.key, width);
    return order != 0 ? order < 0 : a.record < b.record;
  });
  return entries;
}

// Checks a tag's tree from its root: the root bit only on the root, each separator equal to the
// greatest entry below it, every level's sibling chain equal to the descent order, entries in
// order. Returns the entries in leaf order.
class TreeCheck {
 public:
  TreeCheck(const std::vector<uint8_t>& file, uint32_t header_offset)
      : file_(file), header_(parse_cdx_tag_header(file, header_offset)) {}

  Entries run() {
    levels_.clear();
    walk(header_.root, 0);
    // Only leaves are chained: interior siblings are not kept by every writer.
    for (const auto& [depth, pages] : levels_) {
      if (depth != levels_.rbegin()->first) continue;
      for (size_t i = 0; i < pages.size(); ++i) {
        const CdxNode node = parse_cdx_node(file_, pages[i], header_, true);
        EXPECT_EQ(node.left_sibling, i == 0 ? -1 : static_cast<int32_t>(pages[i - 1]));
        EXPECT_EQ(node.right_sibling,
                  i + 1 == pages.size() ? -1 : static_cast<int32_t>(pages[i + 1]));
      }
    }
    for (size_t i = 1; i < entries_.size(); ++i) {
      const int order = compare_cdx_keys(entries_[i - 1].key, entries_[i].key, header_.key_length);
      EXPECT_TRUE(order < 0 || (order == 0 && entries_[i - 1].record < entries_[i].record));
    }
    return entries_;
  }

 private:
  // Returns the greatest entry of the subtree.
  CdxLeafEntry walk(uint32_t page, int depth) {
    levels_[depth].push_back(page);
    const CdxNode node = parse_cdx_node(file_, page, header_, true);
    EXPECT_EQ((file_[page] & 1) != 0, depth == 0) << "root bit at " << page;
    if (node.is_leaf) {
      entries_.insert(entries_.end(), node.leaf_entries.begin(), node.leaf_entries.end());
      EXPECT_TRUE(depth == 0 || !node.leaf_entries.empty());
      return node.leaf_entries.empty() ? CdxLeafEntry{} : node.leaf_entries.back();
    }
    EXPECT_FALSE(node.interior_entries.empty());
    CdxLeafEntry last;
    for (size_t i = 0; i < node.interior_entries.size(); ++i) {
      last = walk(node.interior_entries[i].child, depth + 1);
      const uint64_t at = page + 12 + i * (header_.key_length + 8u);
      EXPECT_EQ(node.interior_entries[i].key, last.key);
      EXPECT_EQ(read_cdx_be32(file_, at + header_.key_length), last.record);
    }
    return last;
  }

  const std::vector<uint8_t>& file_;
  CdxTagHeader header_;
  std::map<int, std::vector<uint32_t>> levels_;
  Entries entries_;
};

uint32_t tag_header_offset(const std::filesystem::path& path, const std::string& tag) {
  for (const CdxTagMetadata& m : read_cdx_tags(path)) {
    if (m.name == tag) return m.header_offset;
  }
  return 0;
}

CdxDeltaProducer changes_for(const std::string& tag, Entries removals, Entries insertions) {
  return [=](const CdxTagMetadata& m) {
    if (m.name != tag) return CdxTagChanges{};
    return CdxTagChanges{m.name, removals, insertions};
  };
}

CdxLeafEntry entry(const std::string& key, uint32_t record, uint16_t width = kWidth) {
  return {cdx_key(key, width), record};
}

std::string random_key(std::mt19937& random) {
  static const std::string letters = "ABCDEFGHMNOPQRSTXYZ0123456789\xC0\xC1\xE0\xA8\xB8";
  std::string key;
  const size_t length = 3 + random() % 12;
  // A narrow band of shared prefixes makes one region of the tree take most insertions.
  if (random() % 3 == 0) key = "MMM";
  while (key.size() < length) key.push_back(letters[random() % letters.size()]);
  return key;
}

// Randomized rounds of removals (exact, stale-keyed, absent) and insertions over a tag, each
// patched file compared with the key set the writer gives and checked as a tree.
TEST(CdxDeltaPatchPropertyTest, PatchedTagsListExactlyTheWrittenKeys) {
  TempDir dir;
  const std::vector<test::CdxTagSpec> tags{test::tag_spec("CODE", "CODE", kWidth),
                                           test::tag_spec("NAME", "NAME", 10)};
  std::mt19937 random(20240611);
  std::map<uint32_t, CdxKey> model;  // record -> key
  uint32_t next_record = 1;
  auto add_entries = [&](size_t count) {
    Entries added;
    for (size_t i = 0; i < count; ++i) {
      const uint32_t record = next_record++;
      model[record] = cdx_key(random_key(random), kWidth);
      added.push_back({model[record], record});
    }
    return added;
  };
  const Entries name_entries{entry("ALPHA", 1, 10), entry("BETA", 2, 10)};
  add_entries(600);
  auto model_entries = [&] {
    Entries all;
    for (const auto& [record, key] : model) all.push_back({key, record});
    return all;
  };
  std::filesystem::path current = dir.path() / "round0.cdx";
  test::write_cdx_fixture(dir.path(), "round0.cdx", tags,
                          {{"CODE", model_entries()}, {"NAME", name_entries}});
  const uint32_t header = tag_header_offset(current, "CODE");
  std::set<std::pair<uint32_t, uint8_t>> shapes;  // root page and its attributes

  // Removal share per round: ordinary churn, then nearly all, then all, then regrowth.
  const std::vector<std::pair<int, size_t>> rounds{{20, 80},  {30, 150}, {10, 300}, {99, 5},
                                                   {50, 40},  {100, 0},  {0, 30},   {0, 700},
                                                   {40, 200}, {70, 10}};
  for (size_t round = 0; round < rounds.size(); ++round) {
    const auto [removal_percent, insertion_count] = rounds[round];
    Entries removals;
    for (auto it = model.begin(); it != model.end();) {
      if (static_cast<int>(random() % 100) >= removal_percent) {
        ++it;
        continue;
      }
      CdxKey key = it->second;
      if (random() % 5 == 0) key = cdx_key("STALE" + std::to_string(it->first), kWidth);
      removals.push_back({key, it->first});
      it = model.erase(it);
    }
    removals.push_back(entry("NOBODY", 999999));
    std::shuffle(removals.begin(), removals.end(), random);
    Entries insertions = add_entries(insertion_count);

    const CdxPatchSet set = patch_cdx(current, changes_for("CODE", removals, insertions));
    SCOPED_TRACE("round " + std::to_string(round));
    expect_sound_patch_set(current, set);
    const std::filesystem::path next = dir.path() / ("round" + std::to_string(round + 1) + ".cdx");
    apply_patches(current, set, next);

    const std::vector<uint8_t> file = test::file_bytes(next);
    const Entries expected = sorted(model_entries(), kWidth);
    EXPECT_EQ(TreeCheck(file, header).run(), expected);
    EXPECT_EQ(read_entries(next, "CODE", kWidth), expected);
    EXPECT_EQ(read_entries(next, "NAME", 10), name_entries);
    const std::string written = "written" + std::to_string(round + 1) + ".cdx";
    test::write_cdx_fixture(dir.path(), written, tags,
                            {{"CODE", model_entries()}, {"NAME", name_entries}});
    EXPECT_EQ(read_entries(dir.path() / written, "CODE", kWidth), expected);
    for (const auto& [record, key] : model) {
      if (record % 7 != 0) continue;
      const CdxSeekPage page = seek_cdx_prefix(next, "CODE", key, 0, 1000, false);
      EXPECT_NE(std::find(page.records.begin(), page.records.end(), record), page.records.end());
    }
    const uint32_t root = parse_cdx_tag_header(file, header).root;
    shapes.insert({root, file[root]});
    current = next;
  }
  // An interior root, the same page emptied into a leaf, then a new interior root grown.
  EXPECT_GE(shapes.size(), 3u);
}

class CdxDeltaEdgeTest : public ::testing::Test {
 protected:
  // One tag CODE (width 40) with the given entries, written by the system's writer.
  std::filesystem::path write(const std::string& name, const Entries& code_entries) {
    test::write_cdx_fixture(dir_.path(), name, {test::tag_spec("CODE", "CODE", kWidth)},
                            {{"CODE", code_entries}});
    return dir_.path() / name;
  }
  std::filesystem::path patched(const std::filesystem::path& source, const CdxPatchSet& set) {
    expect_sound_patch_set(source, set);
    const auto out = dir_.path() / (source.filename().string() + ".patched");
    apply_patches(source, set, out);
    return out;
  }
  static Entries numbered(size_t count, uint32_t step = 10) {
    Entries entries;
    for (size_t i = 0; i < count; ++i) {
      char text[16];
      std::snprintf(text, sizeof text, "K%05u", static_cast<unsigned>(i * step));
      entries.push_back(entry(text, static_cast<uint32_t>(i + 1)));
    }
    return entries;
  }
  TempDir dir_;
};

TEST_F(CdxDeltaEdgeTest, InsertIntoLeafWithRoomPatchesOnlyThatLeafAndTheVersion) {
  const auto source = write("room.cdx", numbered(300));
  const uint32_t version = read_cdx_be32(test::file_bytes(source), 8);
  // Make room first: drop one entry of a leaf, then insert between its neighbours (with the
  // same record, so that the leaf's packing stays as it was).
  const auto roomy =
      patched(source, patch_cdx(source, changes_for("CODE", {numbered(300)[5]}, {})));
  const CdxPatchSet set = patch_cdx(roomy, changes_for("CODE", {}, {entry("K00051", 6)}));
  ASSERT_EQ(set.patches.size(), 2u);
  EXPECT_EQ(set.patches[0].offset, 0u);
  EXPECT_EQ(read_cdx_be32(set.patches[0].bytes, 8), version + 2);
  EXPECT_EQ(set.new_size, set.original_size);
  const auto out = patched(roomy, set);
  EXPECT_EQ(read_entries(out, "CODE", kWidth).size(), 300u);
}

TEST_F(CdxDeltaEdgeTest, FullRootLeafSplitsAndGrowsANewRoot) {
  Entries entries;
  for (uint32_t count = 1;; ++count) {
    entries = numbered(count);
    CdxTreePlan plan = build_cdx_tree(entries, kWidth);
    if (plan.nodes.size() > 1) {
      entries = numbered(count - 1);
      break;
    }
  }
  const auto source = write("full.cdx", entries);
  const uint64_t size = test::file_bytes(source).size();
  const uint32_t old_root = read_cdx_tags(source).front().root;
  const CdxPatchSet set = patch_cdx(source, changes_for("CODE", {}, {entry("K00001", 5000)}));
  ASSERT_EQ(set.patches.size(), 5u);
  EXPECT_EQ(set.patches[0].offset, 0u);
  EXPECT_EQ(set.patches[1].offset, 1024u);
  EXPECT_EQ(set.patches[2].offset, old_root);
  EXPECT_EQ(set.patches[2].bytes[0], 2);  // leaf, root bit cleared
  EXPECT_EQ(set.patches[3].offset, size);
  EXPECT_EQ(set.patches[4].offset, size + 512);
  EXPECT_EQ(set.patches[4].bytes[0], 1);  // interior root
  EXPECT_EQ(set.new_size, size + 1024);
  EXPECT_EQ(read_cdx_u32(set.patches[1].bytes, 0), size + 512);
  EXPECT_EQ(read_entries(patched(source, set), "CODE", kWidth).size(), entries.size() + 1);
}

TEST_F(CdxDeltaEdgeTest, RemovingARightLeafCollapsesTheRootAndRemovingAllEmptiesIt) {
  Entries entries;
  for (uint32_t count = 1;; ++count) {
    entries = numbered(count);
    if (build_cdx_tree(entries, kWidth).nodes.size() > 1) break;
  }
  const CdxTreePlan plan = build_cdx_tree(entries, kWidth);
  ASSERT_EQ(plan.nodes.size(), 3u);
  ASSERT_EQ(plan.nodes[1].leaf_entries.size(), 1u);
  const auto source = write("two.cdx", entries);
  const CdxPatchSet set = patch_cdx(source, changes_for("CODE", {entries.back()}, {}));
  const auto out = patched(source, set);
  const std::vector<uint8_t> file = test::file_bytes(out);
  const uint32_t root = parse_cdx_tag_header(file, 1024).root;
  EXPECT_EQ(root, 2048u);  // the left leaf, first page after the headers
  EXPECT_EQ(file[root], 3);
  EXPECT_EQ(read_cdx_u32(file, root + 4), 0xFFFFFFFFu);
  EXPECT_EQ(read_cdx_u32(file, root + 8), 0xFFFFFFFFu);
  entries.pop_back();
  EXPECT_EQ(read_entries(out, "CODE", kWidth), entries);

  const CdxPatchSet all = patch_cdx(out, changes_for("CODE", entries, {}));
  const std::vector<uint8_t> empty = test::file_bytes(patched(out, all));
  EXPECT_EQ(parse_cdx_tag_header(empty, 1024).root, root);
  EXPECT_EQ(empty[root], 3);
  EXPECT_EQ(read_cdx_u16(empty, root + 2), 0);
}

TEST_F(CdxDeltaEdgeTest, NoOpRemovalsSucceedOnEmptyAndNonEmptyTags) {
  for (const Entries& start : {Entries{}, numbered(100)}) {
    const auto source = write("noop" + std::to_string(start.size()) + ".cdx", start);
    const uint32_t version = read_cdx_be32(test::file_bytes(source), 8);
    const CdxPatchSet set = patch_cdx(source, changes_for("CODE", {entry("NONE", 7777)}, {}));
    ASSERT_EQ(set.patches.size(), 1u) << start.size();
    EXPECT_EQ(set.patches[0].offset, 0u);
    EXPECT_EQ(read_cdx_be32(set.patches[0].bytes, 8), version + 1);
    EXPECT_EQ(set.new_size, set.original_size);
  }
  const auto empty = write("empty.cdx", {});
  const CdxPatchSet grown = patch_cdx(empty, changes_for("CODE", {}, numbered(3)));
  EXPECT_EQ(read_entries(patched(empty, grown), "CODE", kWidth), numbered(3));
}

TEST_F(CdxDeltaEdgeTest, RemovalsByRecordAndDuplicateInsertions) {
  Entries start = numbered(20);
  start.push_back(entry("DOUBLE-A", 50));
  start.push_back(entry("DOUBLE-B", 50));
  const auto source = write("records.cdx", start);

  // A stale key whose record has one entry removes that entry; an unknown record is ignored.
  const CdxPatchSet stale =
      patch_cdx(source, changes_for("CODE", {entry("OLD KEY", 3), entry("GONE", 4444)}, {}));
  Entries expected = sorted(start, kWidth);
  expected.erase(std::find(expected.begin(), expected.end(), start[2]));
  EXPECT_EQ(read_entries(patched(source, stale), "CODE", kWidth), expected);

  const std::string prefix = "invalid CDX: tag CODE: invalid CDX: ";
  EXPECT_EQ(error_of([&] { patch_cdx(source, changes_for("CODE", {entry("OTHER", 50)}, {})); }),
            prefix + "delta record has multiple incompatible keys");
  EXPECT_EQ(error_of([&] { patch_cdx(source, changes_for("CODE", {}, {start[4]})); }),
            prefix + "delta insertion already exists");
  EXPECT_EQ(error_of([&] {
              patch_cdx(source, changes_for("CODE", {}, {entry("NEW", 99), entry("NEW", 99)}));
            }),
            prefix + "delta insertion already exists");
  EXPECT_EQ(error_of([&] { patch_cdx(source, changes_for("CODE", {}, {entry("NEW", 0)})); }),
            prefix + "delta change key/record");
  const CdxPatchSet same = patch_cdx(source, changes_for("CODE", {start[7]}, {start[7]}));
  EXPECT_EQ(read_entries(patched(source, same), "CODE", kWidth), sorted(start, kWidth));
}

TEST_F(CdxDeltaEdgeTest, DamagedTreesFailWithoutLooping) {
  const Entries entries = numbered(300);
  const auto source = write("damaged.cdx", entries);
  std::string bytes = test::read_file(source);
  const uint32_t root = read_cdx_tags(source).front().root;
  const std::string prefix = "invalid CDX: tag CODE: invalid CDX: ";
  struct Case {
    uint32_t child;
    std::string message;
  };
  for (const Case& c : {Case{root, "delta tree path cycle/depth"}, Case{512, "delta page offset"},
                        Case{1030, "delta page offset"}}) {
    std::string damaged = bytes;
    const size_t at = root + 12 + kWidth + 4;  // first child of the root
    for (int i = 0; i < 4; ++i) damaged[at + i] = static_cast<char>(c.child >> (24 - 8 * i));
    const auto path = dir_.path() / "damaged-copy.cdx";
    test::write_file(path, damaged);
    EXPECT_EQ(error_of([&] { patch_cdx(path, changes_for("CODE", {entries[0]}, {})); }),
              prefix + c.message);
  }
}

TEST_F(CdxDeltaEdgeTest, DriverChecksSourceProducerAndTagShape) {
  const auto source = write("shape.cdx", numbered(5));
  const auto odd = dir_.path() / "odd.cdx";
  test::write_file(odd, std::string(1000, '\0'));
  EXPECT_EQ(error_of([&] { patch_cdx(odd, changes_for("CODE", {}, {})); }),
            "invalid CDX: delta file size/alignment");
  EXPECT_THROW(patch_cdx(source, CdxDeltaProducer{}), std::invalid_argument);
  EXPECT_EQ(error_of([&] { patch_cdx(dir_.path() / "missing.cdx", changes_for("X", {}, {})); }),
            "invalid CDX: delta source open");

  auto named = [](std::string name, Entries insertions) {
    return [=](const CdxTagMetadata&) { return CdxTagChanges{name, {}, insertions}; };
  };
  const CdxPatchSet lower = patch_cdx(source, named("code", {entry("Z", 70)}));
  EXPECT_EQ(read_entries(patched(source, lower), "CODE", kWidth).size(), 6u);
  EXPECT_EQ(error_of([&] { patch_cdx(source, named("NAME", {})); }),
            "invalid CDX: delta tag name mismatch");
  EXPECT_EQ(error_of([&] { patch_cdx(source, named("", {entry("Z", 70)})); }),
            "invalid CDX: delta tag shape unsupported");
  const CdxPatchSet nothing = patch_cdx(source, named("", {}));
  EXPECT_TRUE(nothing.patches.empty());
  EXPECT_EQ(nothing.new_size, nothing.original_size);

  const auto descending = dir_.path() / "descending.cdx";
  test::write_cdx_template(descending, {{test::tag_spec("DOWN", "DOWN", kWidth, "", true)}});
  EXPECT_TRUE(patch_cdx(descending, named("", {})).patches.empty());
  EXPECT_EQ(error_of([&] { patch_cdx(descending, named("DOWN", {entry("A", 1)})); }),
            "invalid CDX: delta tag shape unsupported");
}

TEST_F(CdxDeltaEdgeTest, CountsOneOpenPagesReadOnceAndPreparationTime) {
  const auto source = write("count.cdx", numbered(300));
  data::ProviderTelemetryCounters counters;
  {
    data::ProviderCountersScope scope(counters);
    patch_cdx(source, changes_for("CODE", {numbered(300)[0], entry("STALE", 299)}, {}));
  }
  EXPECT_EQ(counters.opens, 1u);
  const uint64_t pages = (test::file_bytes(source).size() - 2048) / 512;
  EXPECT_GT(counters.cdx_pages, 2u);
  EXPECT_LE(counters.cdx_pages, pages);  // the search by record walks the tag once, no more
  EXPECT_GT(counters.prepare_ms, 0u);
}

}  // namespace
}  // namespace pelmora77::database

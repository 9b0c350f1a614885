// Key changes of one tag for the changed rows of an image, and the process's caches of tag
// lists and scans.
#include "storage/images/index/cdx_tag_changes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "storage/images/index/cdx_lookup_cache.h"
#include "tests/storage/images/catalog_image_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using own_document_storage::Image;
using test::error_of;
using test::TempDir;
using test::wide;
using test::catalog_images::padded_right;
using test::catalog_images::three_elements;
using test::catalog_images::write_catalog;

database::CdxTagMetadata tag_of(const std::string& expression, uint16_t key_length,
                                const std::string& filter = "") {
  database::CdxTagMetadata tag;
  tag.name = "T";
  tag.key_expression = expression;
  tag.key_length = key_length;
  tag.filter_expression = filter;
  return tag;
}

std::vector<std::string> keys_of(const std::vector<database::CdxLeafEntry>& entries) {
  std::vector<std::string> keys;
  for (const auto& entry : entries) {
    keys.push_back(std::string(entry.key.begin(), entry.key.end()) + "#" +
                   std::to_string(entry.record));
  }
  return keys;
}

class TagChangesTest : public ::testing::Test {
 protected:
  void SetUp() override { write_catalog(dir_.path(), three_elements()); }
  std::unique_ptr<Image> open() {
    return own_document_storage::parse_dbf_record_layout(wide(dir_ / "SC1.DBF"));
  }
  TempDir dir_;
};

TEST_F(TagChangesTest, EachKindOfRowChangeRemovesAndInsertsTheRightKeys) {
  struct Case {
    const char* name;
    void (*change)(Image&);
    database::CdxTagMetadata tag;
    std::vector<std::string> removals;
    std::vector<std::string> insertions;
  };
  const Case cases[] = {
      {"a field in no key",
       [](Image& i) { i.write_field(1, "ISFOLDER", "1"); },
       tag_of("CODE", 5),
       {},
       {}},
      {"the key's field",
       [](Image& i) { i.write_field(1, "CODE", "00007"); },
       tag_of("CODE", 5),
       {"00002#2"},
       {"00007#2"}},
      {"upper-cased text changed only in case",
       [](Image& i) { i.write_field(1, "DESCR", padded_right("SCREWS", 20)); },
       tag_of("UPPER(DESCR)", 20),
       {},
       {}},
      {"deleted under a live-rows filter",
       [](Image& i) { i.mark_row_deleted(1); },
       tag_of("CODE", 5, ".NOT.DELETED()"),
       {"00002#2"},
       {}},
      {"undeleted under a live-rows filter",
       [](Image& i) { i.writable_row(2)[0] = ' '; },
       tag_of("CODE", 5, ".NOT.DELETED()"),
       {},
       {"00003#3"}},
      {"deleted under the deleted-rows filter",
       [](Image& i) { i.mark_row_deleted(0); },
       tag_of("CODE", 5, "DELETED()"),
       {},
       {"00001#1"}},
      {"appended",
       [](Image& i) { i.write_field(i.append_row(), "CODE", "00004"); },
       tag_of("CODE+STR(ISFOLDER,3)", 8),
       {},
       {"00004  0#4"}},
      {"a number re-aligned",
       [](Image& i) { i.write_field(0, "ISFOLDER", "7"); },
       tag_of("STR(ISFOLDER,2)+\"-\"", 3),
       {" 2-#1"},
       {" 7-#1"}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Image> image = open();
    c.change(*image);
    const database::CdxTagChanges changes =
        produce_tag_changes(*image, image->changed_rows(), c.tag);
    EXPECT_EQ(changes.name, "T") << c.name;
    EXPECT_EQ(keys_of(changes.removals), c.removals) << c.name;
    EXPECT_EQ(keys_of(changes.insertions), c.insertions) << c.name;
  }
}

TEST_F(TagChangesTest, TagsThatCannotBeKeptInStepAreRefused) {
  std::unique_ptr<Image> image = open();
  image->write_field(0, "CODE", "00009");
  const auto rows = image->changed_rows();
  EXPECT_EQ(error_of([&] { produce_tag_changes(*image, rows, tag_of("CODE", 5, "ISFOLDER=1")); }),
            "unsupported CDX filter: ISFOLDER=1");
  EXPECT_EQ(error_of([&] { produce_tag_changes(*image, rows, tag_of("CODE", 6)); }),
            "CDX key width mismatch: T");
  EXPECT_EQ(error_of([&] { produce_tag_changes(*image, rows, tag_of("PRICE", 6)); }),
            "missing DBF field: PRICE");
  image->write_field(0, "ISFOLDER", "9");
  EXPECT_EQ(error_of([&] {
              produce_tag_changes(*image, image->changed_rows(), tag_of("STR(ISFOLDER,0)", 0));
            }),
            "storage value exceeds field width");
  const CdxKeyPart part = locate_dbf_field(image->schema, "DESCR");
  EXPECT_EQ(part.offset, 15);
  EXPECT_EQ(part.width, 20);
}

TEST_F(TagChangesTest, TheFirstUsableTagAnswersAndAPrefixTagServesALooseLookup) {
  TempDir dir;
  test::DbfSpec spec;
  spec.fields = {{"DATE", 'D', 8}, {"KIND", 'C', 2}, {"ACCID", 'C', 4}};
  spec.rows = {{false, {"20240105", "AB", "0001"}}, {false, {"20240105", "AC", "0002"}}};
  test::write_dbf(dir / "T.DBF", spec);
  test::write_cdx_fixture(
      dir.path(), "T.CDX",
      {test::tag_spec("ONE", "DTOS(DATE)+KIND", 10, "KIND=\"AB\""),
       test::tag_spec("FULL", "DTOS(DATE)+KIND+ACCID", 14)},
      {{"FULL", {{test::cdx_key("20240105AB0001"), 1}, {test::cdx_key("20240105AC0002"), 2}}}});
  const auto image = own_document_storage::parse_dbf_record_layout(wide(dir / "T.DBF"));
  // A tag with a filter of its own is never used; the longer tag serves the loose lookup only.
  EXPECT_EQ(image->rows_by_key("DTOS(DATE)+KIND", "20240105AC", true), std::nullopt);
  EXPECT_EQ(image->rows_by_key("DTOS(DATE)+KIND", "20240105AC", false), std::vector<uint32_t>{1});
  EXPECT_EQ(image->rows_by_keys("DTOS(DATE)+KIND", {"20240105AB", "2024", "20240105AB"}, false),
            (std::vector<std::vector<uint32_t>>{{0}, {0, 1}, {0}}));
  image->write_field(0, "KIND", "ZZ");  // an overlay row joins the keys its new key begins with
  EXPECT_EQ(image->rows_by_keys("DTOS(DATE)+KIND", {"20240105ZZ", "20240105AB"}, false),
            (std::vector<std::vector<uint32_t>>{{0}, {0}}));
  EXPECT_EQ(image->rows_by_keys("DTOS(DATE)+KIND", {}, false),
            std::vector<std::vector<uint32_t>>{});
}

// A scan that meets a new file stamp starts the file's entry afresh; the tag list is then not
// known, and must be read rather than answered as empty (which made lookups scan every row
// until the file changed again).
TEST_F(TagChangesTest, AScanAfterTheIndexChangedDoesNotLeaveAnEmptyTagList) {
  const std::u16string cdx = wide(dir_ / "SC1.CDX");
  ASSERT_EQ(cached_cdx_tags(cdx).size(), 3u);
  std::filesystem::last_write_time(
      dir_ / "SC1.CDX",
      std::filesystem::last_write_time(dir_ / "SC1.CDX") + std::chrono::seconds(7));
  EXPECT_EQ(cached_cdx_scan(cdx, "CODE", "00002", 10), std::vector<uint32_t>{2});
  EXPECT_EQ(cached_cdx_tags(cdx).size(), 3u);
  const auto image = open();
  EXPECT_EQ(image->rows_by_key("CODE", "00001", true), std::vector<uint32_t>{0});
}

TEST_F(TagChangesTest, CachedScansHoldUntilTheEntryIsForgotten) {
  const std::u16string cdx = wide(dir_ / "SC1.CDX");
  EXPECT_EQ(cached_cdx_scan(cdx, "ID", "        1", 10), std::vector<uint32_t>{1});
  // Rewritten with the same size and time: only forgetting the entry shows the new content.
  const auto stamp = std::filesystem::last_write_time(dir_ / "SC1.CDX");
  std::filesystem::remove(dir_ / "SC1.CDX");
  write_catalog(dir_.path(), {{"9", "00009", "Other"}, {"1", "00001", "Nails"}});
  std::filesystem::last_write_time(dir_ / "SC1.CDX", stamp);
  forget_cdx_cache(cdx);
  EXPECT_EQ(cached_cdx_batch_scan(cdx, "ID", {"        1", "        9"}, 10),
            (std::vector<std::vector<uint32_t>>{{2}, {1}}));
  EXPECT_EQ(error_of([&] { stat_cdx_revision(wide(dir_ / "NONE.CDX")); }),
            "cannot stat CDX cache source");
}

}  // namespace
}  // namespace pelmora77::data

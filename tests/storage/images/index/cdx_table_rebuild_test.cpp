// A table's CDX rebuilt from its rows.
#include "storage/images/index/cdx_table_rebuild.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/storage/images/catalog_image_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using test::error_of;
using test::TempDir;
using test::catalog_images::CatalogRow;
using test::catalog_images::write_catalog;

std::string rebuild_file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The index with its change counter (header bytes 8..11) cleared: a rebuild counts one change
// over the file it replaces.
std::string rebuild_index_without_counter(const std::filesystem::path& path) {
  std::string bytes = rebuild_file_bytes(path);
  if (bytes.size() >= 12) bytes.replace(8, 4, 4, '\0');
  return bytes;
}

size_t rebuild_file_count(const std::filesystem::path& folder) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                           std::filesystem::directory_iterator()));
}

// The fixture spells every key out from the row texts; a rebuild of a table whose rows changed
// must give exactly the index the fixture writes for the new rows.
TEST(CdxTableRebuild, TheIndexOfChangedRowsEqualsOneWrittenForThemDirectly) {
  const std::vector<CatalogRow> before = {{"1", "00001", "Nails"}, {"2", "00002", "Screws"}};
  const std::vector<CatalogRow> after = {{"1", "00001", "Hinges"},
                                         {"2", "00002", "Screws", true},
                                         {"3", "00003", "bolts"},
                                         {"12", "00004", "Anchors"}};
  TempDir stale;
  TempDir expected;
  write_catalog(stale.path(), before);
  write_catalog(expected.path(), after);
  {
    // Plain stream copy: copy_file's overwrite option fails on some runtimes.
    std::ofstream out(stale / "SC1.DBF", std::ios::binary | std::ios::trunc);
    out << rebuild_file_bytes(expected / "SC1.DBF");
  }
  ASSERT_FALSE(rebuild_index_without_counter(stale / "SC1.CDX") ==
               rebuild_index_without_counter(expected / "SC1.CDX"));

  rebuild_cdx_from_table(stale / "SC1.CDX", stale / "SC1.CDX", stale / "SC1.DBF");

  EXPECT_TRUE(rebuild_index_without_counter(stale / "SC1.CDX") ==
              rebuild_index_without_counter(expected / "SC1.CDX"));
  EXPECT_EQ(rebuild_file_count(stale.path()), 2u);  // no temporary file left
}

TEST(CdxTableRebuild, ATagTheTableCannotServeLeavesTheOldIndex) {
  struct Case {
    const char* name;
    test::CdxTagSpec tag;
    std::string error;
  } cases[] = {
      {"key shorter than the field", test::tag_spec("SHORT", "DESCR", 10),
       "CDX key width mismatch: SHORT"},
      {"missing field", test::tag_spec("GONE", "PRICE", 10), "missing DBF field: PRICE"},
      {"unknown filter", test::tag_spec("ODD", "CODE", 5, "CODE='1'"),
       "unsupported CDX filter: CODE='1'"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_catalog(dir.path(), {{"1", "00001", "Nails"}});
    test::write_cdx_fixture(dir.path(), "BAD.CDX", {test::tag_spec("ID", "ID", 9), c.tag}, {});
    std::filesystem::remove(dir / "BAD.CDX.template.cdx");
    const std::string old_index = rebuild_file_bytes(dir / "SC1.CDX");

    EXPECT_EQ(error_of([&] {
                rebuild_cdx_from_table(dir / "SC1.CDX", dir / "BAD.CDX", dir / "SC1.DBF");
              }),
              c.error)
        << c.name;
    EXPECT_TRUE(rebuild_file_bytes(dir / "SC1.CDX") == old_index) << c.name;
    EXPECT_EQ(rebuild_file_count(dir.path()), 3u) << c.name;
  }
}

}  // namespace
}  // namespace pelmora77::data

// The parent check of a new catalog element against a small catalog table: the empty parent, the
// level limit, cycles, and parents that are elements, marked, deleted or missing.
#include "data/dbf/writes/catalogs/catalog_hierarchy_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "metadata/model/application_model.h"
#include "storage/images/dbf_storage_image.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

std::string hierarchy_row_id(int number) {
  std::string text = std::to_string(number);
  return std::string(6 - text.size(), ' ') + text + "   ";
}

TEST(CatalogHierarchyRules, TheParentMustBeALiveUnmarkedGroupWithinTheLevels) {
  test::TempDir dir;
  test::DbfSpec spec;
  spec.fields = {{"ID", 'C', 9}, {"PARENTID", 'C', 9}, {"ISFOLDER", 'C', 1}, {"ISMARK", 'C', 1}};
  spec.rows = {
      {false,
       {hierarchy_row_id(1), hierarchy_row_id(2), "1", " "}},  // 1 and 2 are each other's parent
      {false, {hierarchy_row_id(2), hierarchy_row_id(1), "1", " "}},  //
      {false, {hierarchy_row_id(3), hierarchy_row_id(0), "1", " "}},  // a group at the top
      {false, {hierarchy_row_id(4), hierarchy_row_id(3), "1", " "}},  // a group inside it
      {false, {hierarchy_row_id(5), hierarchy_row_id(0), "2", " "}},  // an element
      {false, {hierarchy_row_id(6), hierarchy_row_id(0), "1", "*"}},  // a marked group
      {true, {hierarchy_row_id(7), hierarchy_row_id(0), "1", " "}},   // a deleted group
  };
  test::write_dbf(dir / "SC1.DBF", spec);
  std::unique_ptr<own_document_storage::Image> image =
      own_document_storage::parse_dbf_record_layout(test::wide(dir / "SC1.DBF"));
  struct Case {
    int levels;
    std::string parent;
    std::string error;
  };
  const Case cases[] = {
      {1, hierarchy_row_id(0), ""},
      {1, "", ""},
      {1, hierarchy_row_id(3), "catalog hierarchy does not allow a parent"},
      {2, hierarchy_row_id(3), ""},
      {2, hierarchy_row_id(4), "catalog hierarchy level limit exceeded"},
      {3, hierarchy_row_id(4), ""},
      {5, hierarchy_row_id(1), "catalog parent hierarchy contains a cycle"},
      {3, hierarchy_row_id(5), "catalog parent must be a group"},
      {3, hierarchy_row_id(6), "catalog parent is marked for deletion"},
      {3, hierarchy_row_id(7), "catalog parent does not exist or is deleted"},
      {3, hierarchy_row_id(99), "catalog parent does not exist or is deleted"},
  };
  for (const Case& c : cases) {
    application::MetadataObject catalog;
    catalog.level_count = c.levels;
    EXPECT_EQ(test::error_of([&] { check_catalog_hierarchy(*image, catalog, c.parent); }), c.error)
        << c.levels << " '" << c.parent << "'";
  }

  test::DbfSpec flat;
  flat.fields = {{"ID", 'C', 9}, {"PARENTID", 'C', 9}};
  flat.rows = {{false, {hierarchy_row_id(1), hierarchy_row_id(0)}}};
  test::write_dbf(dir / "SC2.DBF", flat);
  std::unique_ptr<own_document_storage::Image> incomplete =
      own_document_storage::parse_dbf_record_layout(test::wide(dir / "SC2.DBF"));
  application::MetadataObject catalog;
  catalog.level_count = 2;
  EXPECT_EQ(
      test::error_of([&] { check_catalog_hierarchy(*incomplete, catalog, hierarchy_row_id(1)); }),
      "catalog hierarchy storage is incomplete");
}

TEST(CatalogHierarchyRules, LogicalTruthOfFlagTexts) {
  for (const char* text : {"1", "T", " true ", "y", "YES", "*"}) EXPECT_TRUE(is_logical_true(text));
  for (const char* text : {"", " ", "0", "2", "F", "no"}) EXPECT_FALSE(is_logical_true(text));
}

}  // namespace
}  // namespace pelmora77::data

// Code series of catalog rows: by owner in a subordinate catalog, by parent group when codes run
// within groups, else the whole catalog.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/dbf/writes/catalogs/catalog_code_scope.h"
#include "metadata/model/application_model.h"
#include "storage/images/dbf_storage_image.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using test::error_of;

// Rows 0 and 1 share owner and parent; row 2 has another of each.
std::unique_ptr<own_document_storage::Image> code_scope_table(const std::filesystem::path& folder,
                                                              bool with_owner) {
  test::DbfSpec spec;
  spec.fields = {{"ID", 'C', 9}, {"CODE", 'C', 5}, {"PARENTID", 'C', 9}};
  if (with_owner) spec.fields.push_back({"PARENTEXT", 'C', 9});
  const auto row = [&](const std::string& id, const std::string& parent, const std::string& owner) {
    test::DbfRowSpec result{false, {id, "    1", parent}};
    if (with_owner) result.values.push_back(owner);
    return result;
  };
  spec.rows = {row("     1   ", "     7   ", "     8   "),
               row("     2   ", "     7   ", "     8   "),
               row("     3   ", "     0   ", "     9   ")};
  test::write_dbf(folder / "SC40.DBF", spec);
  return own_document_storage::parse_dbf_record_layout(test::wide(folder / "SC40.DBF"));
}

application::ApplicationModel code_scope_model(int32_t levels, bool within_groups,
                                               bool subordinate) {
  application::MetadataObject catalog;
  catalog.id = u"40";
  catalog.kind = u"catalog";
  catalog.name = u"Контрагенты";
  catalog.level_count = levels;
  catalog.code_series = within_groups;
  if (subordinate) catalog.owner_id = u"12";
  application::ApplicationModel model;
  model.objects = {catalog};
  return model;
}

TEST(CatalogCodeScope, RowsShareASeriesByOwnerOrParentOrAlways) {
  test::TempDir dir;
  const struct {
    const char* name;
    int32_t levels;
    bool within_groups;
    bool subordinate;
    bool same_series_for_other_row;
  } cases[] = {
      {"subordinate catalog: one series per owner", 1, false, true, false},
      {"codes within groups: one series per parent", 2, true, false, false},
      {"codes through the whole catalog", 2, false, false, true},
      {"one level: groups do not matter", 1, true, false, true},
  };
  const std::unique_ptr<own_document_storage::Image> image = code_scope_table(dir.path(), true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const application::ApplicationModel model =
        code_scope_model(c.levels, c.within_groups, c.subordinate);
    EXPECT_TRUE(same_catalog_code_scope(*image, 0, 1, model, u"Контрагенты"));
    EXPECT_EQ(same_catalog_code_scope(*image, 0, 2, model, u"Контрагенты"),
              c.same_series_for_other_row);
  }
  // A catalog the model does not know keeps one series.
  EXPECT_TRUE(same_catalog_code_scope(*image, 0, 2, code_scope_model(2, true, true), u"Банки"));
}

TEST(CatalogCodeScope, ASubordinateCatalogNeedsItsOwnerColumn) {
  test::TempDir dir;
  const std::unique_ptr<own_document_storage::Image> image = code_scope_table(dir.path(), false);
  EXPECT_EQ(error_of([&] {
              same_catalog_code_scope(*image, 0, 1, code_scope_model(1, false, true),
                                      u"Контрагенты");
            }),
            "subordinate catalog requires PARENTEXT");
}

}  // namespace
}  // namespace pelmora77::data

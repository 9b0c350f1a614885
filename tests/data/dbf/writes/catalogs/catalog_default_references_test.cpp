// Default references of a new catalog element: unset catalog-typed attribute columns receive the
// empty reference; what the request sets and what is no catalog reference stays as it is.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/dbf/writes/catalogs/catalog_default_references.h"
#include "data/dbf/writes/field_change.h"
#include "storage/images/dbf_storage_image.h"
#include "tests/data/dbf/writes/catalogs/catalog_write_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using namespace test::catalog_writes;

TEST(CatalogDefaultReferences, UnsetCatalogAttributesOfANewElementHoldTheEmptyReference) {
  test::TempDir dir;
  const std::unique_ptr<own_document_storage::Image> image = write_goods_table(dir.path());
  application::ApplicationModel model = goods_catalog_model();
  const std::shared_ptr<BindingRegistry> bindings = goods_catalog_bindings();
  const uint32_t row = image->append_row();
  const std::vector<FieldChange> changes = {
      FieldChange(goods_attribute(u"55"), goods_catalog_reference(""))};
  write_catalog_default_references(*image, row, changes, model, *bindings, u"33");
  const auto column = [&](const char* name) {
    return test::text(image->field_bytes(row, name, false));
  };
  EXPECT_EQ(column("SP47"), "     0   ");
  EXPECT_EQ(column("SP55"), std::string(9, ' '));  // the request's own change writes it
  EXPECT_EQ(column("SP48"), std::string(13, ' '));
  EXPECT_EQ(column("SP49"), std::string(9, ' '));

  // A periodic attribute keeps its history elsewhere.
  const uint32_t second = image->append_row();
  model.objects[0].attributes[2].periodic = true;
  write_catalog_default_references(*image, second, changes, model, *bindings, u"33");
  EXPECT_EQ(test::text(image->field_bytes(second, "SP47", false)), std::string(9, ' '));
}

}  // namespace
}  // namespace pelmora77::data

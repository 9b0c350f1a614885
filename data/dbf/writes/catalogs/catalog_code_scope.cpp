// Code series of catalog rows, read from the catalog's settings in the model and the owner and
// parent columns of the rows.
#include "data/dbf/writes/catalogs/catalog_code_scope.h"

#include <stdexcept>
#include <string_view>

#include "data/dbf/bindings/name_keys.h"
#include "metadata/model/application_model.h"
#include "storage/images/cdx_key_layout.h"
#include "storage/images/dbf_storage_image.h"

namespace pelmora77::data {
namespace {

const application::MetadataObject* find_catalog(const application::ApplicationModel& model,
                                                const std::u16string& name) {
  for (const application::MetadataObject& object : model.objects) {
    if (object.name == name && name_key_equals(object.kind, u"catalog")) return &object;
  }
  return nullptr;
}

bool same_column_bytes(own_document_storage::Image& image, std::string_view column, uint32_t row_a,
                       uint32_t row_b) {
  return image.field_bytes(row_a, column, false) == image.field_bytes(row_b, column, false);
}

}  // namespace

bool same_catalog_code_scope(own_document_storage::Image& image, uint32_t row_a, uint32_t row_b,
                             const application::ApplicationModel& model,
                             const std::u16string& catalog_name) {
  const application::MetadataObject* catalog = find_catalog(model, catalog_name);
  if (catalog == nullptr) return true;
  if (!catalog->owner_id.empty() || !catalog->owner_name.empty()) {
    if (find_dbf_field(image.schema, "PARENTEXT") < 0) {
      throw std::runtime_error("subordinate catalog requires PARENTEXT");
    }
    return same_column_bytes(image, "PARENTEXT", row_a, row_b);
  }
  // code_series is set when codes run within each parent group rather than the whole catalog.
  if (catalog->level_count >= 2 && catalog->code_series &&
      find_dbf_field(image.schema, "PARENTID") >= 0) {
    return same_column_bytes(image, "PARENTID", row_a, row_b);
  }
  return true;
}

}  // namespace pelmora77::data

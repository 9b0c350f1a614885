// The empty references a new catalog element starts with: every catalog-typed attribute column
// that the create request leaves unset receives the stored empty reference of its catalog type,
// so that the row never holds a blank where a reference is expected.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/dbf/writes/field_change.h"

namespace pelmora77::application {
struct ApplicationModel;
}

namespace pelmora77::data {

class BindingRegistry;

namespace own_document_storage {
struct Image;
}

// Writes the empty reference into each catalog-typed attribute of the catalog that `changes`
// does not set, is neither periodic nor of a table part, has a confirmed binding to a 9-character
// column of the row other than ID, PARENTID and PARENTEXT, and is not an account. Throws "catalog
// default reference metadata is invalid" and the reference encoder's failures.
void write_catalog_default_references(own_document_storage::Image& image, uint32_t row,
                                      const std::vector<FieldChange>& changes,
                                      const application::ApplicationModel& model,
                                      const BindingRegistry& bindings,
                                      const std::u16string& catalog_id);

}  // namespace pelmora77::data

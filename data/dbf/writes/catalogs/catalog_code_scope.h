// Which rows of a catalog share one series of codes: the catalog writer compares a code only
// with the codes of rows of the same series when it checks that codes are unique.
#pragma once

#include <cstdint>
#include <string>

namespace pelmora77::application {
struct ApplicationModel;
}

namespace pelmora77::data {

namespace own_document_storage {
struct Image;
}

// True when rows A and B belong to one code series: the rows of one owner in a subordinate
// catalog, the rows of one parent group when codes run within each group of a catalog with
// groups, else (and for a catalog the model does not know) every row. Throws "subordinate catalog
// requires PARENTEXT" when the table of a subordinate catalog has no owner column.
bool same_catalog_code_scope(own_document_storage::Image& image, uint32_t row_a, uint32_t row_b,
                             const application::ApplicationModel& model,
                             const std::u16string& catalog_name);

}  // namespace pelmora77::data

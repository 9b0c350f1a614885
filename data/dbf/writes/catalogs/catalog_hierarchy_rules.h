// The place of a new catalog element in its catalog's tree: the parent chosen for it must be a
// live, unmarked group whose chain of parents ends at the top without a cycle, and the element
// may sit no deeper than the catalog's number of levels.
//
// Promises: reads the image only; every refusal is a std::runtime_error with a fixed text.
#pragma once

#include <string>

namespace pelmora77::application {
struct MetadataObject;
}

namespace pelmora77::data {

namespace own_document_storage {
struct Image;
}

// True for the empty identity: nothing but '0' and ' ' ("", "     0   ").
bool is_empty_storage_identity(const std::string& identity);

// True when the text without surrounding white space, upper-cased, is "1", "T", "TRUE", "Y",
// "YES" or "*".
bool is_logical_true(const std::string& text);

// Throws "catalog hierarchy does not allow a parent", "catalog hierarchy storage is incomplete",
// "catalog parent hierarchy contains a cycle", "catalog parent does not exist or is deleted",
// "catalog parent is marked for deletion", "catalog parent must be a group" and "catalog
// hierarchy level limit exceeded". An empty parent passes at once.
void check_catalog_hierarchy(own_document_storage::Image& image,
                             const application::MetadataObject& catalog,
                             const std::string& parent_identity);

}  // namespace pelmora77::data

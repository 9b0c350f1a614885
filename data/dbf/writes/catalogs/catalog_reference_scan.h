// What still refers to a catalog element, asked before the element's row is deleted for good: a
// physical delete must not leave references that point at nothing. Looked at: child rows of the
// element's own catalog (PARENTID), elements of catalogs subordinate to it (PARENTEXT), every
// confirmed reference column of catalogs, document headers, lines and the journal that is typed
// with this catalog, left open to any catalog (13 characters) or universal (23 characters), and
// the 1SCONST rows of constants and periodic attributes typed with this catalog.
//
// Promises: reads only; a table that cannot be read throws, so the delete is refused rather
// than done on a guess.
#pragma once

#include <optional>
#include <string>

namespace pelmora77::data {

class DbfApplicationDataProvider;

namespace own_document_storage {
struct Image;
}

// A Russian description of the first place that refers to the element, or none. `catalog` is
// the image of the element's own table.
std::optional<std::u16string> find_catalog_element_reference(
    const DbfApplicationDataProvider& provider, const std::u16string& catalog_id,
    const std::string& identity, own_document_storage::Image& catalog);

}  // namespace pelmora77::data

// The key changes that the changed rows of one storage image make in one tag of the table's
// index: the old key of a changed row is removed and its new key inserted, with the tag's
// filter deciding which rows have a key at all. Rows whose key bytes cannot have moved are
// skipped without building their keys.
#pragma once

#include <string_view>
#include <vector>

#include "storage/cdx/cdx_delta_patcher.h"
#include "storage/images/cdx_key_layout.h"
#include "storage/images/dbf_storage_image.h"

namespace pelmora77::data {

// The whole field as a key part (record bytes). Throws "missing DBF field: <name>".
CdxKeyPart locate_dbf_field(const database::Table& schema, std::string_view name);

// Throws "unsupported CDX filter: <filter>", the key compiler's failures and
// "CDX key width mismatch: <tag>" when a built key is not of the tag's key length.
database::CdxTagChanges produce_tag_changes(
    const own_document_storage::Image& image,
    const std::vector<own_document_storage::ChangedRow>& rows, const database::CdxTagMetadata& tag);

}  // namespace pelmora77::data

// The callable through which a document write hands the changed attributes of one header or
// line row to the field change encoder: the image and row to write, the changes, whether the row
// is a table-part line, the document kind's identifier, the document's journal row and its
// storage identity. Failures are thrown as std::runtime_error and abort the write.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/dbf/writes/field_change.h"
#include "storage/images/dbf_storage_image.h"

namespace pelmora77::data {

using FieldChangeEncoder = std::function<void(
    own_document_storage::Image&, uint32_t row, const std::vector<FieldChange>&, bool line,
    const std::u16string& kind_id, uint32_t journal_row, const std::string& storage_identity)>;

}  // namespace pelmora77::data

// The callable through which a document write hands the attribute changes of one row (the
// header row or one line row) to the encoder that puts them into storage. The write keeps its
// images; the encoder writes only into the image and row it is given, the document's journal
// row and the base's 1SBLOB image, and throws std::runtime_error on the first change it cannot
// store.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/dbf/writes/field_change.h"

namespace pelmora77::data {

namespace own_document_storage {
struct Image;
}

// (header or line image, row, changes, line row, document kind identifier (decimal), the
// document's row in the journal image, the document's 9 identity bytes)
using FieldChangeEncoder = std::function<void(
    own_document_storage::Image&, uint32_t row, const std::vector<FieldChange>&, bool line,
    const std::u16string& kind_id, uint32_t journal_row, const std::string& storage_identity)>;

}  // namespace pelmora77::data

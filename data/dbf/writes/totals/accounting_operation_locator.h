// Where a document's accounting operation and its postings lie: the operation row and the
// posting rows of the document, found by DOCID and remembered for the process so that a repost
// or a totals change of the same document does not search again. A remembered entry is used only
// while its rows still carry the document and the postings file is the one it was found in.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/images/dbf_storage_image.h"

namespace pelmora77::data {

struct AccountingOperationRows {
  uint32_t operation_row = 0;
  std::vector<uint32_t> posting_rows;  // live rows, ascending
};

// document_key is the stored DOCID text. Throws "accounting operation is missing" when no live
// operation row carries it, and "missing DBF field: DOCID".
AccountingOperationRows locate_accounting_operation(own_document_storage::Image& operations,
                                                    own_document_storage::Image& postings,
                                                    std::string_view document_key);

}  // namespace pelmora77::data

// The accounting operation row of a document in 1SOPER: written afresh from the operation's
// header values ("СуммаОперации" into SUM, "Содержание" into DESCR), read back as header values
// for the saved operation header, and erased with the document's movements. Every operation
// works on the 1SOPER image of the write; nothing reaches the disk before the write commits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "data/dbf/writes/documents/accounting_postings_writer.h"
#include "data/dbf/writes/documents/operation_snapshot.h"

namespace pelmora77::application {
struct ApplicationModel;
}

namespace pelmora77::data {

namespace own_document_storage {
struct Image;
}

inline constexpr char kOperationSumKey[] = "СуммаОперации";
inline constexpr char kOperationContentKey[] = "Содержание";

// The integer accounting setting of the model by name ("Длина суммы операции"), as decimal
// text; empty when the model has none of integer kind.
std::string accounting_setting_text(const application::ApplicationModel& model,
                                    std::u16string_view name);

// Marks deleted every live row of the document and appends its new row: DOCID, DATE, TIME from
// the link (each exactly its field's width), SUM, DESCR and ACTIVE " ". Throws "accounting
// operation header is incomplete" without both keys, and the numeric-field failures of SUM,
// before anything changes.
void write_accounting_operation_row(own_document_storage::Image& operations,
                                    const DocumentAccountingLink& link,
                                    const application::ApplicationModel& model,
                                    const OperationHeaderValues& values);

// SUM (blank reads as 0; anything else must be a decimal, else "saved operation sum is
// invalid") and DESCR (trailing blanks and NULs dropped) of the row.
OperationHeaderValues read_saved_operation_values(own_document_storage::Image& operations,
                                                  uint32_t row);

// Marks deleted every live row whose DOCID is the identity.
void erase_document_operation_rows(own_document_storage::Image& operations,
                                   std::string_view document_identity);

}  // namespace pelmora77::data

// The field change encoder of document writes: each attribute change of a header or line row
// becomes the bytes of the row's DBF column, of the document's 1SJOURN row (attributes common
// to all documents live there) or of the document's chain in 1SBLOB (unlimited strings).
// Standard fields (number, date, time) are the header writer's; they are passed over here.
//
// Promises: writes only into the images of the write context and the image it is handed; the
// first change it cannot store throws std::runtime_error and leaves earlier changes applied,
// so the write that called it must drop its images.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/dbf/writes/documents/field_change_encoder.h"
#include "data/dbf/writes/encoding/field_encoding_context.h"

namespace pelmora77::application {
struct ApplicationModel;
}
namespace pelmora77::value {
struct V7Value;
}

namespace pelmora77::data {

class BindingRegistry;
struct BlobImageHolder;

// What one document write lends the encoder; every pointer outlives the encoder made from it.
struct DocumentFieldWriteContext {
  const BindingRegistry* bindings = nullptr;
  const application::ApplicationModel* model = nullptr;
  own_document_storage::Image* journal = nullptr;  // the write's 1SJOURN image
  BlobImageHolder* blobs = nullptr;                // the write's 1SBLOB image
  FieldEncodingContext encoding;                   // enumerations, identities, accounts
};

// Writes the changes of one row in list order. Throws "document BLOB field has no confirmed
// header binding", "document field has no confirmed storage binding: <header:|line:><name>;
// logical=..;physical=..;value-kind=..;scalar=..;decimal=..;date=..", "universal field <column>;
// ...: <reason>", "reference field <column>;...: <reason>", "unlimited string requires a
// confirmed BLOB binding", "date field requires a valid date: <column>;..." and "reference field
// has no storage encoder: <column>;...", and the failures of the image writes.
void encode_document_field_changes(const DocumentFieldWriteContext& context,
                                   own_document_storage::Image& image, uint32_t row,
                                   const std::vector<FieldChange>& changes, bool line,
                                   const std::u16string& kind_id, uint32_t journal_row,
                                   const std::string& storage_identity);

// The encoder above bound to a copy of the context, as the header writer takes it.
FieldChangeEncoder make_document_field_change_encoder(const DocumentFieldWriteContext& context);

// "YYYY-MM-DD" of a value for a DBF date column: engaged and empty for a blank value or an
// empty text; the date of a date value or of a text in the "YYYY-MM-DD hh:mm:ss" or dotted
// day.month.year form (two-digit years in 1950..2049); nothing for a text that is no date and
// for values of other kinds.
std::optional<std::u16string> date_field_text(const value::V7Value& value);

}  // namespace pelmora77::data

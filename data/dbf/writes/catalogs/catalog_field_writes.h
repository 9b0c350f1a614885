// The field writers of the catalog element writer: one field change of a create or a save is
// checked, its DBF column found through the logical field route, its value encoded into the
// column's stored form and written into the element's row of the catalog image. Also here: the
// encoder of the hierarchy columns (parent group and owner), the stored form of a code and the
// diagnostic suffix that names a column and a value in messages.
//
// Promises: every refusal is a std::runtime_error with a fixed English text; the row may then
// hold earlier changes of the same request, and the caller discards the image. A change whose
// field has no column to write is skipped, never lost silently: it is added to the context's
// list of skipped fields, which the element writer reports to the user.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/value/applied/logical_field_ref.h"
#include "core/value/applied/v7_value.h"
#include "data/dbf/writes/encoding/field_encoding_context.h"
#include "data/dbf/writes/field_change.h"

namespace pelmora77::application {
struct ApplicationModel;
struct MetadataObject;
}  // namespace pelmora77::application

namespace pelmora77::data {

class BindingRegistry;
struct BlobImageHolder;

namespace own_document_storage {
struct Image;
}

// A change that the writer left out because its field has no column in the element's row.
struct SkippedCatalogField {
  field::LogicalFieldRef field;
  std::u16string reason;  // the route's error ("dd-field-unconfirmed", ...), empty when none
};

// What the catalog writer gives its field writers for one element.
struct CatalogFieldWriteContext {
  // The model, and the dictionary map that finds the stored identity of a reference carrying
  // another width than its column; the value encoders consult the same record.
  FieldEncodingContext encoding;
  const BindingRegistry* bindings = nullptr;
  const application::MetadataObject* catalog = nullptr;
  own_document_storage::Image* image = nullptr;
  uint32_t row = 0;
  // Receives the changes skipped for want of a column; may be null when nobody reports them.
  std::vector<SkippedCatalogField>* skipped = nullptr;
  // Attributes kept outside the row go to the 1SBLOB image of the write, under the element's
  // 9 identity bytes; needed only when the catalog has such attributes.
  BlobImageHolder* blob_images = nullptr;
  std::string storage_identity;
};

void write_catalog_field_on_save(const CatalogFieldWriteContext& context,
                                 const FieldChange& change);
void write_catalog_field_on_create(const CatalogFieldWriteContext& context,
                                   const FieldChange& change);

// PARENTID or PARENTEXT of the context's row: the empty reference "     0   ", the canonical
// identity of a reference, or a 9-character key (a "dbf-id:" text, or the ID of a row of the
// same image). Throws "catalog hierarchy reference width is unsupported" and "catalog hierarchy
// needs a typed reference or canonical storage key", each followed by the diagnostic suffix.
void write_catalog_hierarchy_field(const CatalogFieldWriteContext& context,
                                   const std::string& column, const value::V7Value& value);

// ";physical=<column>;kind=<value kind>;text=<the value's storage text>", UTF-8.
std::string describe_catalog_field_value(const std::string& column, const value::V7Value& value);

// The stored bytes of a code: the value's storage text trimmed, in Windows-1251, right-aligned in
// the width. Throws "catalog code is empty", "catalog code has a character outside Windows-1251"
// (with the diagnostic suffix) and "storage value exceeds field width".
std::string catalog_code_storage_text(const value::V7Value& value, size_t width);

}  // namespace pelmora77::data

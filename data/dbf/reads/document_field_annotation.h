// Decoded fields of a document as the object reads hand them on: each gets the caption its
// binding or model attribute gives it and, for a reference value, the storage key texts
// (catalog code, document number and date) that identify the referenced object. Also the
// lookup of a row's code field by its text.
//
// Promises: the annotation reads the referenced tables and reports anything missing as no key;
// nothing here throws for bad input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/value/applied/logical_field_ref.h"
#include "core/value/applied/v7_value.h"

namespace pelmora77::data {

class DbfApplicationDataProvider;

struct DecodedDocumentField {
  field::LogicalFieldRef field;
  value::V7Value value;
  std::u16string text;  // as decoded from storage
  std::u16string caption;
  int32_t key_kind = 0;  // reference_key_kind, 0 for none
  std::u16string key_object_name;
  std::u16string key_text;
  std::u16string key_date;
};

enum class DocumentPart : int32_t { header = 0, lines = 1 };

// Clears each field's caption and key, then takes the caption from the field's binding entry
// (kind code part + 1 of the document kind), else from the document kind's model attribute
// when it belongs to the same part and has a name, and the key of a reference value.
void annotate_document_fields(std::vector<DecodedDocumentField>& fields, DocumentPart part,
                              const std::u16string& document_kind,
                              const DbfApplicationDataProvider& provider);

// Among the fields holding standard field 1 (the code), the first whose trimmed text equals the
// text, letter case ignored; null when none does.
const DecodedDocumentField* find_row_by_code_text(const std::vector<DecodedDocumentField>& fields,
                                                  const std::u16string& text);

}  // namespace pelmora77::data

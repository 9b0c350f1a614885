// The writers of constants and periodic attribute values: they turn a value into its VALUE
// texts (constant_storage.h) and replace the rows that hold it in the image of the constants
// table 1SCONST. The caller commits the image with the other images of its write.
//
// A value lives in the rows whose OBJID, ID and DATE name it and whose DOCID is blank (rows with
// a document belong to that document's history): one row per VALUE part, PARTNO counted from 0.
// ID is the base-36 metadata identity right-aligned in its 4 characters, as the legacy platform
// seeks it; a left-aligned ID would not be found there and would make it add a second row.
//
// Promises: the 1SCONST layout is checked before any row changes; a refused value changes no
// row. Refusals are reported through the error text; the layout check, the periodic encoders and
// the image throw std::runtime_error.
#pragma once

#include <string>

#include "data/dbf/writes/constants/constant_storage.h"

namespace pelmora77::data {

// "     0   ": the OBJID and DOCID of a row that belongs to no object and no document.
const std::string& no_document_identity();

// Writes the constant's value. A plain constant (empty `date`) keeps its rows without a date:
// part 0 is rewritten, missing parts are appended as copies of part 0, parts beyond the value
// are deleted; only a string may take more than one part. A periodic constant's value for a date
// ("YYYY-MM-DD..." or "YYYYMMDD") replaces the rows of that date that no document set. A blank
// value is stored as one VALUE of spaces. False with the error set to the encoders' code, or to
// "constant-storage-schema-unsupported" (ID, OBJID, VALUE, DATE or PARTNO not 4, 9, 23, 8 and 3
// wide), "constant-storage-identity-invalid", "constant-storage-value-too-long",
// "constant-storage-part-invalid", "constant-storage-ambiguous" or
// "constant-storage-row-missing"; no row has changed then.
bool write_constant_value(own_document_storage::Image& constants,
                          const ConstantEncodingContext& context,
                          const application::ConstantDefinition& constant,
                          const value::V7Value& value, const std::u16string& date,
                          std::u16string& error);

// Writes a periodic attribute's value for one object from a date: OBJID the object's 9 identity
// bytes (its "dbf-id:" text), ID the attribute's identity, DATE the date. Numbers and catalog
// references take the periodic encoders, other values their VALUE parts; a blank value is kept
// as one VALUE of spaces, so that the history shows the value emptied from that date. False with
// the error set as write_constant_value does.
bool write_periodic_value(own_document_storage::Image& constants,
                          const ConstantEncodingContext& context,
                          const application::MetadataParameter& attribute,
                          const std::u16string& object_identity, const std::u16string& date,
                          const value::V7Value& value, std::u16string& error);

}  // namespace pelmora77::data

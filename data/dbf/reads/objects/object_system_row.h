// The two steps of an object read that take data from outside the object's own row: a
// document's system row in 1SJOURN (revision from VERSTAMP, date, time, number, posted state,
// deletion mark, the journal flag and the common attributes) and the long values kept as block
// chains in 1SBLOB (catalogs and documents). Both append to the record under construction.
//
// Promises: a refusal comes back as an outcome with a code and message and leaves the record to
// be discarded; storage errors and bad stored numbers throw (the object read turns them into
// "provider-error").
#pragma once

#include <optional>
#include <string>

#include "data/dbf/provider/provider_records.h"

namespace pelmora77::application {
struct ApplicationModel;
}

namespace pelmora77::data {

class BindingRegistry;
struct DataDictionaryMap;

struct ObjectSystemRowContext {
  const ObjectKey& key;
  const std::optional<std::string>& identity;  // the key's decoded identity bytes
  const std::u16string& row_identity;          // "dbf-id:" of the row's own key column
  const DataDictionaryMap& map;
  const std::u16string& base_directory;
  const application::ApplicationModel* model;
  const BindingRegistry* bindings;
};

struct ObjectStepOutcome {
  std::u16string code;  // empty when the step succeeded
  std::u16string message;
  bool ok() const { return code.empty(); }
};

// The revision of a VERSTAMP text: trimmed, read as base 36 by the standard unsigned
// conversion (stops at the first non-digit); empty or 0 gives 1. Throws "invalid stoull
// argument" and "stoull argument out of range".
uint64_t verstamp_revision(const std::u16string& text);

// Sets the record's revision and journal flag and adds the system fields and common attributes;
// appends ";journal-seek=cdx-identity" or ";journal-seek=dbf-equality" to `journal_seek`.
ObjectStepOutcome add_document_system_row(const ObjectSystemRowContext& context,
                                          ObjectRecord& record, std::u16string* journal_seek);

// Appends the object's long text attributes that the card does not hold yet.
ObjectStepOutcome add_long_values(const ObjectSystemRowContext& context, ObjectRecord& record);

}  // namespace pelmora77::data

// The read of one object by its key (catalog element, document header with its journal row,
// account, or a journal row resolved to its document): the card's fields with their decoded
// values, a revision for optimistic checks and a diagnostic of how the row was found. The read
// itself is DbfApplicationDataProvider::read_object (operation 13) and its read-view form
// (operation 12); this header holds the caches it keeps in the provider and the pieces the
// document read shares.
//
// Promises: the reads never throw; every failure is a record with a code, the requested key, no
// fields or values and revision 0. Records are cached per session token, card schemas per table
// layout; each cache is emptied when it would grow past 256 entries.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "data/dbf/provider/provider_records.h"
#include "storage/dbf/dbf_table.h"

namespace pelmora77::data {

class BindingRegistry;
struct DataDictionaryMap;

// The provider's memos of object reads. Used from the provider's thread only.
struct ObjectReadCaches {
  static constexpr size_t capacity = 256;

  struct CardSchema {
    std::string signature;  // of the table layout it was resolved against
    std::vector<RecordField> fields;
    std::vector<int32_t> columns;  // per field, its column in the table
  };

  std::map<std::array<std::u16string, 4>, ObjectRecord> records;
  std::u16string token;  // the session token the records belong to
  std::map<std::pair<std::u16string, std::u16string>, CardSchema> schemas;
};

class DbfApplicationDataProvider;

// The record's values presented as the one row of a page (present_list_rows over the record's
// fields, the key's kind and metadata name, references resolved); the presentation statistics
// follow the record's diagnostic.
void present_object_record(DbfApplicationDataProvider& provider, ObjectRecord& record,
                           const std::u16string& kind, const std::u16string& metadata);

// A decoded cell as reads hand it out: its text and its stored bytes.
FieldValue make_attribute_cell(const database::FieldValue& value);

// The narrow text widened one byte per character, as reads report exception texts.
std::u16string widen_message(const char* text);

}  // namespace pelmora77::data

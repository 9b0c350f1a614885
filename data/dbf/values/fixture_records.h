// New rows of fixture catalogs: DBF tables with no index file beside them, which the provider
// writes directly instead of through the isolated writer of indexed tables. The pieces of that
// path: the test for an index file, the allocation of the next numeric ID, and the new row built
// inside the image of the whole file, ready for the transaction file that replaces the table.
//
// Promises: every failure is a std::runtime_error with a fixed text, raised before the file
// image is changed; nothing here writes a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/value/applied/logical_field_ref.h"
#include "core/value/applied/v7_value.h"

namespace pelmora77::application {
struct ApplicationModel;
}
namespace pelmora77::database {
struct Table;
}

namespace pelmora77::data {

class BindingRegistry;

struct FixtureFieldValue {
  field::LogicalFieldRef field;
  value::V7Value value;
};

// What one new row holds and what resolves its logical fields to columns.
struct FixtureRowContext {
  std::u16string id;  // from allocate_fixture_id
  int32_t object_kind_code = 0;
  std::u16string object_identity;
  std::vector<FixtureFieldValue> fields;
  const application::ApplicationModel* model = nullptr;
  const BindingRegistry* bindings = nullptr;
};

// True when the table's folder holds "<table name>.CDX" in any letter case, or cannot be
// listed (a table whose index cannot be ruled out is never written directly).
bool table_has_index_file(const std::u16string& dbf_path);

// The largest numeric ID of the rows (deleted ones included) plus one, "1" for an empty table.
// Throws "fixture catalog has no ID field", "fixture ID is not a character field", "fixture ID
// allocator requires numeric IDs", "fixture ID range exhausted" or "fixture ID width exhausted".
std::u16string allocate_fixture_id(const database::Table& table, int32_t id_field_index);

// Appends the context's row to the image of the whole file (before an end-of-file byte) and
// raises the header's record count. Throws "fixture DBF has unsupported trailing data",
// "logical fixture create field is unavailable", "storage identity is immutable", "typed value
// has no DBF serialization", the field encoders' failures and "truncated DBF header".
void append_fixture_row(const FixtureRowContext& context, const database::Table& schema,
                        std::vector<uint8_t>& file);

// Writes the field's bytes for the UTF-8 text into `row` (a whole record); throws "field
// unavailable for fixture create" when the schema has no such field.
void write_fixture_field(const database::Table& schema, std::vector<uint8_t>& row,
                         const std::string& field_name, const std::string& text);

}  // namespace pelmora77::data

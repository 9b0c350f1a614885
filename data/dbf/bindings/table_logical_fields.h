// Which logical field each column of a DBF table holds: standard columns by their number,
// confirmed attribute columns through the session's binding registry, and the journal's "SP"
// columns of common document attributes through the model; with the caption a list shows for
// each. Also the small lookups this needs: the model attribute of a column and the digits after
// a column prefix.
//
// Promises: nothing here throws for bad input; a column that cannot be told apart (two bindings
// claiming it) gives no entry rather than a guess.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/value/applied/logical_field_ref.h"

namespace pelmora77::application {
struct ApplicationModel;
struct MetadataParameter;
}  // namespace pelmora77::application
namespace pelmora77::database {
struct Field;
}

namespace pelmora77::data {

class BindingRegistry;

struct TableLogicalField {
  field::LogicalFieldRef field;
  std::u16string caption;
};

// At most one entry per column, in the layout's order; `object_kind_code` as in name_keys.h.
std::vector<TableLogicalField> describe_table_logical_fields(
    const std::vector<database::Field>& layout, int32_t object_kind_code,
    const std::u16string& object_identity, const application::ApplicationModel& model,
    const BindingRegistry& bindings);

// The object's own attribute with this identity; for "document" and "journal" also the common
// document attributes, for "account" the account attributes when `object_identity` names a
// chart of accounts. Nothing for an identity that is not all decimal digits.
const application::MetadataParameter* find_column_attribute(
    const application::ApplicationModel& model, const std::u16string& object_kind_word,
    const std::u16string& object_identity, const std::u16string& attribute_identity);

// The text from `position` to the end when it is non-empty and all decimal digits, else "".
std::u16string decimal_suffix(const std::u16string& text, size_t position);

// The first non-empty of the attribute's alias, title and name.
std::u16string attribute_storage_name(const application::MetadataParameter& attribute);

}  // namespace pelmora77::data

// The read side's small builders: the text form of a list filter's value, one filter condition
// of a catalog list read encoded against the table's columns, and a standard field's stored
// value put into an object read.
//
// Promises: a filter that cannot be used reports a code and a Russian message through the
// context and adds nothing; only a resolved column missing from the layout throws ("filter DBF
// field is absent"), since that means the route and the layout disagree.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/value/applied/logical_field_ref.h"
#include "core/value/applied/v7_value.h"
#include "data/dbf/provider/provider_conditions.h"
#include "storage/dbf/dbf_field.h"

namespace pelmora77::application {
struct ApplicationModel;
}

namespace pelmora77::data {

class BindingRegistry;

struct ListFilter {
  field::LogicalFieldRef field;
  FilterValue value;
  bool use = true;
};

struct ListFilterContext {
  const std::vector<database::Field>* layout = nullptr;
  int32_t object_kind_code = 0;
  std::u16string object_identity;
  const application::ApplicationModel* model = nullptr;
  const BindingRegistry* bindings = nullptr;

  // Filled by the conditions: parent and owner identities as (column, stored bytes), other
  // columns with the UTF-8 text their value must equal.
  std::vector<std::pair<std::u16string, std::string>> exact_identities;
  std::vector<std::pair<database::Field, std::string>> conditions;
  std::set<std::u16string> used_columns;
  std::u16string error_code;
  std::u16string error_message;
};

// The field text of a typed value (value_to_field_text), else the plain text; UTF-8.
std::optional<std::string> filter_value_text(const FilterValue& value);

// Adds the filter's condition to the context; true when added or when the filter is not in
// use, false with the context's error code and message set.
bool encode_list_filter_condition(ListFilterContext& context, const ListFilter& filter);

// One field of an object read, and where a read row's standard fields are put.
struct ObjectReadField {
  field::LogicalFieldRef field;
  std::u16string caption;
  std::u16string value;
};
struct StandardFieldReadContext {
  const std::vector<database::Field>* layout = nullptr;  // the row's fields
  const database::Row* row = nullptr;
  std::vector<ObjectReadField>* fields = nullptr;
};

// When the layout has the column, its text (a journal TIME as "hh:mm:ss" for field 9) replaces
// the value of the standard field in the list, or is appended with the field's caption.
void put_standard_field_value(const StandardFieldReadContext& context, int32_t number,
                              const std::u16string& column);

}  // namespace pelmora77::data

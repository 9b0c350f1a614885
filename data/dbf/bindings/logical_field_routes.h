// Turns a logical field (an attribute by metadata identity, a standard field by number, or a
// presentation) into the DBF column of the object's table that holds its value, or the finding
// that the value is not read from a column of the row. Consults the session's binding registry,
// then the model, then the layout of the table the caller opened. Reports failures only through
// the result and the error text ("logical-field-unresolved", "logical-field-not-stored-in-dbf-
// route" or a binding's route label); throws nothing of its own.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/value/applied/logical_field_ref.h"

namespace pelmora77::application {
struct ApplicationModel;
}
namespace pelmora77::database {
struct Field;
}

namespace pelmora77::data {

class BindingRegistry;

struct LogicalFieldRoute {
  field::LogicalFieldRef field;
  std::u16string column;  // empty when the value is not read from a column
  std::map<std::u16string, std::u16string> value_texts;
  uint8_t reserved = 0;
  bool not_stored = false;
  bool outside_row = false;
};

bool resolve_logical_field_route(const std::vector<database::Field>& layout,
                                 const field::LogicalFieldRef& field, int32_t object_kind_code,
                                 const std::u16string& identity,
                                 const application::ApplicationModel* model,
                                 const BindingRegistry* bindings, LogicalFieldRoute* route,
                                 std::u16string* error);

// Strict mode stops at the first failure and appends ";metadata-id=<name>" or ";system=<number>"
// to the error; lenient mode keeps a failed field as a route with outside_row set.
bool resolve_logical_field_routes(const std::vector<database::Field>& layout,
                                  const std::vector<field::LogicalFieldRef>& fields,
                                  int32_t object_kind_code, const std::u16string& identity,
                                  const application::ApplicationModel* model,
                                  const BindingRegistry* bindings,
                                  std::vector<LogicalFieldRoute>* routes, std::u16string* error,
                                  bool lenient);

}  // namespace pelmora77::data

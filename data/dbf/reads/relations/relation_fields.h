// The relation fields of a document kind: which logical fields of its header, lines and journal
// columns may hold a reference to another document, and whether the kind can be answered from
// its tables at all. A field is a relation field when its type is a document reference or a
// reference of open kind; it is harmless when its type can never hold a document (a string, a
// number, a date, a reference to one kind of another sort); anything else (a composite type, an
// attribute the kind does not declare) makes the kind unanswerable from the tables, and its
// candidates are left to the caller's own check.
//
// Promises: classification never throws; adding a field throws only "logical relation field is
// unavailable" when the field has no route in the source table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/value/applied/logical_field_ref.h"
#include "data/dbf/bindings/name_keys.h"
#include "storage/dbf/dbf_table.h"

namespace pelmora77::application {
struct ApplicationModel;
}

namespace pelmora77::data {

class BindingRegistry;

// Classes of a logical field for the relations read.
namespace relation_field_class {
inline constexpr int32_t unrelated = 0;     // can never hold a document reference
inline constexpr int32_t relation = 1;      // may hold one: its cells are matched
inline constexpr int32_t unanswerable = 2;  // the kind cannot be answered from its tables
}  // namespace relation_field_class

// A relation field and the DBF column that holds it, with what reading its cells needs: the
// declared value kind and, for a reference to one document kind, that kind's identity.
struct RelationFieldDescriptor {
  field::LogicalFieldRef field;
  std::u16string column;
  int32_t value_kind = 0;
  std::u16string document_kind;
};

// A table read for one document kind: the header or the lines table.
struct RelationSource {
  std::u16string path;  // empty for a kind without a lines table
  int32_t object_kind_code = object_kind::document_header;
  database::Table table;  // the layout, without rows
  std::vector<RelationFieldDescriptor> fields;
};

// One document kind among the candidates.
struct RelationPlan {
  bool eligible = true;
  RelationSource header;
  RelationSource lines;
  std::vector<RelationFieldDescriptor> journal_columns;  // columns of 1SJOURN
  std::vector<size_t> candidates;                        // indices into the candidate list
};

struct RelationPlanningContext {
  const application::ApplicationModel* model = nullptr;
  const BindingRegistry* bindings = nullptr;
  std::u16string kind_identity;  // decimal identity of the planned document kind
  RelationPlan* plan = nullptr;
};

// relation_field_class of the field for the document kind.
int32_t classify_relation_field(const RelationPlanningContext& context,
                                const field::LogicalFieldRef& field,
                                const std::u16string& kind_identity);

// The descriptor of a relation field stored in `column` (its type read from the model).
RelationFieldDescriptor make_relation_field_descriptor(const RelationPlanningContext& context,
                                                       const field::LogicalFieldRef& field,
                                                       const std::u16string& column);

// Resolves the field in the source's table and classifies it: a relation field stored in a
// column of the row is added to the source, one that is not makes the plan ineligible, as does
// an unanswerable field. Throws "logical relation field is unavailable" for a field without a
// route.
void add_relation_field(const RelationPlanningContext& context, RelationSource& source,
                        const field::LogicalFieldRef& field);

}  // namespace pelmora77::data

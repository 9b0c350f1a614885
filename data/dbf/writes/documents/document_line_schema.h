// What the document mutation boundary prepares before it hands a document write to an attached
// native writer: the native member names of the field changes (prepare_document_field_changes)
// and the confirmed schema of the table part against which every line of the request is
// checked (validate_document_line_schema). The own writer needs neither.
//
// Promises: both work on the caller's request only; neither throws for bad input.
#pragma once

#include <string>
#include <vector>

#include "data/dbf/writes/mutation_records.h"

namespace pelmora77::application {
struct ApplicationModel;
}
namespace pelmora77::data {
class BindingRegistry;
struct DataDictionaryMap;
}  // namespace pelmora77::data

namespace pelmora77::data {

// Binding kinds of a document's changes: 0 the header, 1 a line.
inline constexpr int32_t kHeaderBinding = 0;
inline constexpr int32_t kLineBinding = 1;

// Clears and refills each change's native name: the binding registry's column for the document
// kind (header changes through the header's entries, line changes through the table part's),
// else the name of a model attribute of the document that belongs to that part; and, for a
// reference value whose key the base can read, its key kind and texts.
void prepare_document_field_changes(std::vector<FieldChange>& changes, int32_t binding,
                                    const std::u16string& document_identity,
                                    const application::ApplicationModel& model,
                                    const BindingRegistry* bindings, const DataDictionaryMap& map);

// Prepares the request's header and line changes for the native side and checks every line
// against the table part's confirmed schema (line_schema, line_table and line_schema_complete
// are filled). False with `detail` naming the first failure (set only while it is empty):
// "request-missing", "header-native-member-unresolved:" + caption,
// "metadata-line-member-unresolved", "registry-line-member-unresolved", "line-schema-empty",
// "binding-generation-unavailable", "line-field-outside-schema:" + caption,
// "line-loadable-count-mismatch", "line-native-member-mismatch",
// "line-member-duplicate-or-nonloadable", "line-loadable-member-missing".
//
// The table part's storage table is taken from the data dictionary map (the document kind's
// line table); a base whose dictionary maps none has no confirmed line storage.
bool validate_document_line_schema(DocumentMutationRequest* request,
                                   const application::ApplicationModel& model,
                                   const BindingRegistry* bindings, const DataDictionaryMap& map,
                                   std::u16string& detail);

}  // namespace pelmora77::data

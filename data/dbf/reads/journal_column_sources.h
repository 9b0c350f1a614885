// Where each document kind of a journal keeps the value of one journal column (or common
// attribute): the DBF column route of the column's source attribute in that kind's header
// table. The journal membership reads use it to read the column from the documents' own rows.
//
// Promises: a kind whose source, header table or route is missing is left out; the failures of
// reading a header table's layout propagate.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "data/dbf/bindings/logical_field_routes.h"

namespace pelmora77::application {
struct JournalDefinition;
struct JournalColumnDefinition;
struct MetadataParameter;
}  // namespace pelmora77::application

namespace pelmora77::data {

class DbfApplicationDataProvider;

// Document kind identity -> the route of the column in that kind's header table, for every
// document kind of the model that the journal includes (all documents, or its listed members)
// and that defines the column's source; none when no route was found.
std::optional<std::map<std::u16string, LogicalFieldRoute>> collect_journal_column_sources(
    const application::JournalDefinition& journal,
    const application::JournalColumnDefinition& column, const DbfApplicationDataProvider& provider);

// The same for a common document attribute of the model, which every document kind defines:
// its route in each included kind's header table. None as well when the model has no common
// attribute of that identity.
std::optional<std::map<std::u16string, LogicalFieldRoute>> collect_journal_column_sources(
    const application::JournalDefinition& journal,
    const application::MetadataParameter& common_attribute,
    const DbfApplicationDataProvider& provider);

}  // namespace pelmora77::data

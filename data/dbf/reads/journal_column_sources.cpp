// The column routes of a journal column in the header tables of the journal's documents.
#include "data/dbf/reads/journal_column_sources.h"

#include <algorithm>

#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/provider/dbf_provider.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_table.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {
namespace {

bool journal_includes(const application::JournalDefinition& journal, const std::u16string& id) {
  if (journal.includes_all_documents) return true;
  const auto& members = journal.member_document_ids;
  return std::find(members.begin(), members.end(), id) != members.end();
}

// The route, in each included kind's header table, of the field that the kind's source gives;
// a kind without a consistent field is left out.
template <typename FieldOf>
std::optional<std::map<std::u16string, LogicalFieldRoute>> collect_routes(
    const application::JournalDefinition& journal, const DbfApplicationDataProvider& provider,
    FieldOf field_of) {
  if (!provider.model()) return std::nullopt;
  if (!journal.includes_all_documents && journal.member_document_ids.empty()) return std::nullopt;
  std::map<std::u16string, LogicalFieldRoute> routes;
  for (const application::MetadataObject& document : provider.model()->objects) {
    if (document.kind != u"document" || !journal_includes(journal, document.id)) continue;
    const field::LogicalFieldRef* field = field_of(document.id);
    if (field == nullptr || !field->is_consistent()) continue;
    const std::u16string* table = provider.dictionary_map().find_document_table(document.id);
    if (table == nullptr) continue;
    const database::Table layout = database::read_table(database::to_fs_path(*table), false);
    LogicalFieldRoute route;
    std::u16string error;
    if (!resolve_logical_field_route(layout.fields, *field, object_kind::document_header,
                                     document.id, provider.model().get(), provider.bindings().get(),
                                     &route, &error)) {
      continue;
    }
    if (route.column.empty() || route.not_stored || route.outside_row) continue;
    routes.emplace(document.id, std::move(route));
  }
  if (routes.empty()) return std::nullopt;
  return routes;
}

}  // namespace

std::optional<std::map<std::u16string, LogicalFieldRoute>> collect_journal_column_sources(
    const application::JournalDefinition& journal,
    const application::JournalColumnDefinition& column,
    const DbfApplicationDataProvider& provider) {
  return collect_routes(
      journal, provider, [&](const std::u16string& document_id) -> const field::LogicalFieldRef* {
        const application::JournalColumnSource* source = column.find_source(document_id);
        return source == nullptr ? nullptr : &source->field_ref;
      });
}

std::optional<std::map<std::u16string, LogicalFieldRoute>> collect_journal_column_sources(
    const application::JournalDefinition& journal,
    const application::MetadataParameter& common_attribute,
    const DbfApplicationDataProvider& provider) {
  if (!provider.model() || common_attribute.id.empty()) return std::nullopt;
  const auto& common = provider.model()->common_attributes;
  if (std::none_of(common.begin(), common.end(), [&](const application::MetadataParameter& known) {
        return known.id == common_attribute.id;
      })) {
    return std::nullopt;
  }
  const field::LogicalFieldRef field = field::LogicalFieldRef::attribute_field(common_attribute.id);
  return collect_routes(
      journal, provider,
      [&](const std::u16string&) -> const field::LogicalFieldRef* { return &field; });
}

}  // namespace pelmora77::data

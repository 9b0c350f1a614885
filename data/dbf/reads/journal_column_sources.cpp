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

}  // namespace

std::optional<std::map<std::u16string, LogicalFieldRoute>> collect_journal_column_sources(
    const application::JournalDefinition& journal,
    const application::JournalColumnDefinition& column,
    const DbfApplicationDataProvider& provider) {
  if (!provider.model()) return std::nullopt;
  if (!journal.includes_all_documents && journal.member_document_ids.empty()) return std::nullopt;
  std::map<std::u16string, LogicalFieldRoute> routes;
  for (const application::MetadataObject& document : provider.model()->objects) {
    if (document.kind != u"document" || !journal_includes(journal, document.id)) continue;
    const application::JournalColumnSource* source = column.find_source(document.id);
    if (source == nullptr || !source->field_ref.is_consistent()) continue;
    const std::u16string* table = provider.dictionary_map().find_document_table(document.id);
    if (table == nullptr) continue;
    const database::Table layout = database::read_table(database::to_fs_path(*table), false);
    LogicalFieldRoute route;
    std::u16string error;
    if (!resolve_logical_field_route(layout.fields, source->field_ref, object_kind::document_header,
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

}  // namespace pelmora77::data

// Operations that belong to the model records themselves: journal and column look-ups and the
// in-place store of accounting parameters.
#include "metadata/model/application_model.h"

#include "metadata/md/metadata_text.h"
#include "metadata/model/name_keys.h"

namespace pelmora77::application {

const JournalDefinition* find_journal_definition(const std::vector<JournalDefinition>& journals,
                                                 const std::u16string& id) {
  for (const JournalDefinition& journal : journals) {
    if (journal.id == id) return &journal;
  }
  return nullptr;
}

namespace {

bool column_matches(const JournalColumnDefinition& column, const std::u16string& key) {
  return journal_name_key(column.id) == key || journal_name_key(column.name) == key ||
         journal_name_key(column.display_name) == key;
}

}  // namespace

const JournalColumnDefinition* JournalDefinition::find_column(const std::u16string& name) const {
  const std::u16string key = journal_name_key(name);
  for (const JournalColumnDefinition& column : columns) {
    if (column_matches(column, key)) return &column;
  }
  for (const JournalColumnDefinition& column : general_fields) {
    if (column_matches(column, key)) return &column;
  }
  return nullptr;
}

const JournalColumnSource* JournalColumnDefinition::find_source(
    const std::u16string& document_id) const {
  for (const JournalColumnSource& source : sources) {
    if (source.document_id == document_id) return &source;
  }
  for (const JournalColumnSource& source : sources) {
    if (source.document_id.empty()) return &source;
  }
  return nullptr;
}

void ApplicationModel::store_accounting_parameter(AccountingParameter parameter,
                                                  const std::u16string& stream_name,
                                                  const MetadataNode& node) {
  parameter.location = {stream_name, node.offset};
  for (AccountingParameter& existing : accounting.parameters) {
    if (existing.name == parameter.name) {
      existing = std::move(parameter);
      return;
    }
  }
  accounting.parameters.push_back(std::move(parameter));
}

void ApplicationModel::add_diagnostic(std::u16string code, std::u16string message,
                                      SrcLocation location) {
  diagnostics.push_back({std::move(code), std::move(message), std::move(location)});
}

}  // namespace pelmora77::application

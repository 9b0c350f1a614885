// The provider's journal page (operation 11): the read lease, the journal's presence in the data
// dictionary, the default columns, the access plan, then the row engine over 1SJOURN with the
// provider's window cache.
#include <exception>
#include <memory>

#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/reads/journals/journal_page.h"
#include "metadata/model/application_model.h"
#include "platform/file.h"
#include "storage/cdx/cdx_reader_cache.h"
#include "storage/transaction/read_coordination.h"

namespace pelmora77::data {

namespace {

std::u16string page_read_widen(const char* text) {
  std::u16string wide;
  for (const char* c = text; *c != '\0'; ++c) wide.push_back(static_cast<unsigned char>(*c));
  return wide;
}

}  // namespace

DataPage DbfApplicationDataProvider::read_journal_page(const JournalPageRequest& request) {
  std::shared_ptr<database::ReadCoordinationLock> lease;
  try {
    lease = database::acquire_read_coordination_lock(base_directory_);
  } catch (const std::exception& error) {
    return make_error_page(u"storage-busy", page_read_widen(error.what()));
  }
  // The read's own CDX counters: the files, tag lists and pages it walks are opened and parsed
  // once for the whole read.
  database::CdxReadStats cdx_reads;
  if (dictionary_map_.journal_table.empty() ||
      !platform::file_info(dictionary_map_.journal_table)) {
    return make_error_page(u"provider-unavailable",
                           u"1SJOURN не подтвержден в 1Zu7.DD или DBF отсутствует");
  }
  JournalPageRequest copy = request;
  if (!copy.journal_mode && !copy.journal_membership) {
    return make_error_page(u"journal-membership-unresolved",
                           u"Чтение журнала требует определения состава из Main MetaData Stream.");
  }
  if (copy.fields.empty()) {
    for (int32_t number : {8, 7, 10, 11, 6}) {
      copy.fields.push_back(field::LogicalFieldRef::standard_field(number));
    }
  }
  DataRequest data_request;
  data_request.kind = 3;
  data_request.object_id = copy.metadata_identity;
  data_request.fields = copy.fields;
  data_request.filter = copy.filter();
  data_request.and_conditions = copy.and_conditions;
  data_request.advanced_conditions = copy.advanced_conditions;
  if (copy.sort_field) {
    data_request.order.push_back(OrderItem{*copy.sort_field, true, copy.sort_descending});
  }
  data_request.period_start = copy.period_from;
  data_request.period_end = copy.period_to;
  if (copy.journal) {
    data_request.journal = copy.journal->name;
    data_request.journal_members = copy.journal->member_document_ids;
    data_request.all_members = copy.journal->includes_all_documents;
    data_request.membership_resolved = copy.journal->membership_resolved;
  }
  data_request.cursor = copy.cursor;
  data_request.limit = static_cast<int32_t>(copy.page_size());
  const DataPlan plan = check_access(data_request);
  if (const std::shared_ptr<IDataBackendHooks> hooks = backend_hooks()) {
    hooks->observe_read_plan(plan);
  }
  if (plan.code != u"ok") return make_error_page(plan.code, plan.message);
  if (!journal_windows_) journal_windows_ = std::make_shared<JournalWindowCache>();
  // The cache is the provider's own; it goes with the provider's caches (reset_caches).
  const std::shared_ptr<JournalWindowCache> windows = journal_windows_;
  DataPage page;
  read_journal_rows(page, dictionary_map_, dictionary_map_.journal_table, copy, plan, option_flag_,
                    model_.get(), bindings_.get(), windows.get(), nullptr, nullptr);
  const bool identity_only = copy.identity_request && copy.journal_membership &&
                             !copy.journal_mode && copy.fields.size() == 1 &&
                             copy.fields.front().kind == field::form::standard &&
                             copy.fields.front().number == 13;
  if (identity_only) {
    // Only the identities are wanted; the token check still drops caches of moved storage.
    (void)session_token();
    return page;
  }
  present_list_rows(page, copy.fields, u"journal", copy.metadata_identity, true);
  if (page.code == u"ok" && copy.journal_mode && copy.journal && model_) {
    present_document_graphs(page, *copy.journal, copy.fields);
  }
  return page;
}

void DbfApplicationDataProvider::present_document_graphs(
    DataPage& page, const application::JournalDefinition& journal,
    const std::vector<field::LogicalFieldRef>& columns) {
  // A journal column that documents fill shows each document's own attribute, typed and
  // presented as that document kind's attribute.
  for (DataRow& row : page.rows) {
    if (row.key.kind != u"document" || row.key.metadata_identity.empty()) continue;
    std::vector<size_t> positions;
    std::vector<field::LogicalFieldRef> sources;
    for (size_t i = 0; i < row.cells.size() && i < columns.size(); ++i) {
      const field::LogicalFieldRef& column = columns[i];
      if (column.kind != field::form::attribute || column.name.empty()) continue;
      const application::JournalColumnDefinition* graph = journal.find_column(column.name);
      if (graph == nullptr || graph->sources.empty()) continue;
      const application::JournalColumnSource* source =
          graph->find_source(row.key.metadata_identity);
      if (source == nullptr || !source->field_ref.is_consistent()) continue;
      positions.push_back(i);
      sources.push_back(source->field_ref);
    }
    if (positions.empty()) continue;
    DataPage single;
    DataRow copy = row;
    copy.cells.clear();
    for (size_t at : positions) copy.cells.push_back(row.cells[at]);
    single.rows.push_back(std::move(copy));
    present_list_rows(single, sources, u"document", row.key.metadata_identity, true);
    for (size_t k = 0; k < positions.size() && k < single.rows.front().cells.size(); ++k) {
      row.cells[positions[k]] = std::move(single.rows.front().cells[k]);
    }
  }
}

}  // namespace pelmora77::data

// The provider's journal page (operation 11): the read lease, the journal's presence in the data
// dictionary, the default columns, the access plan, then the row engine over 1SJOURN with the
// provider's window cache.
#include <exception>
#include <memory>

#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/reads/journals/journal_page.h"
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
  return page;
}

}  // namespace pelmora77::data

// The provider's document candidate batch (operation 2): the documents of every document kind of
// the configuration read from 1SJOURN in one traversal instead of one journal read per kind, or
// a refusal that sends the caller to its per-kind reads.
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/profiling/phase_scope.h"
#include "core/profiling/runtime_thread_state.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/reads/journals/journal_page.h"
#include "data/dbf/reads/lists/account_page.h"
#include "data/dbf/values/identity_text.h"
#include "metadata/model/application_model.h"
#include "platform/file.h"
#include "storage/cdx/cdx_reader_cache.h"
#include "storage/dbf/dbf_table.h"
#include "storage/transaction/read_coordination.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {

namespace {

DocumentCandidates candidates_declined() { return DocumentCandidates{}; }

DocumentCandidates candidates_failed(std::u16string code, std::u16string message = {}) {
  DocumentCandidates result;
  result.answered = true;
  result.code = std::move(code);
  result.message = std::move(message);
  return result;
}

std::u16string candidate_widen(const char* text) {
  std::u16string wide;
  for (const char* c = text; *c != '\0'; ++c) wide.push_back(static_cast<unsigned char>(*c));
  return wide;
}

// The journal column exists with this type letter and width.
bool journal_column_is(const database::Table& layout, const char* name, char type, uint16_t width) {
  for (const database::Field& field : layout.fields) {
    if (field.name == name) return field.type == type && field.length == width;
  }
  return false;
}

profiling::OperationProgressObserver* candidate_observer() {
  return profiling::thread_runtime_state().progress_observer;
}

}  // namespace

DocumentCandidates DbfApplicationDataProvider::read_document_candidates(
    const RecordSelectionRequest& request, const ReadViewLease& read_view) {
  if (backend_hooks() || !model_) return candidates_declined();
  const std::vector<std::u16string>& kinds = request.document_kinds;
  const std::unordered_set<std::u16string> distinct(kinds.begin(), kinds.end());
  if (distinct.size() < 2) return candidates_declined();
  // Only a request that covers every document kind of the configuration is taken.
  for (const application::MetadataObject& object : model_->objects) {
    if (object.kind == u"document" && !object.id.empty() && !object.name.empty() &&
        distinct.count(object.id) == 0) {
      return candidates_declined();
    }
  }
  if (!is_read_view_current(read_view)) {
    return candidates_failed(u"provider-read-view-stale-or-unavailable");
  }
  for (const std::u16string& kind : kinds) {
    // IDDOCDEF keeps a kind in four base-36 digits; the decimal text must be its canonical form.
    const std::u16string base36 = decimal_to_base36(kind);
    if (base36.empty() || base36.size() > 4 || base36_to_decimal_text(base36) != kind) {
      return candidates_declined();
    }
    const ListSchema schema = build_list_schema(u"document", kind, 0);
    if (schema.code != u"ok") return candidates_failed(schema.code, schema.message);
  }
  try {
    const std::shared_ptr<database::ReadCoordinationLock> lease =
        database::acquire_read_coordination_lock(base_directory_);
    const std::u16string& journal = dictionary_map_.journal_table;
    if (journal.empty() || !platform::file_info(journal)) {
      return candidates_failed(u"provider-unavailable", u"1SJOURN не подтвержден или отсутствует");
    }
    const database::Table layout = database::read_table(database::to_fs_path(journal), false);
    if (!journal_column_is(layout, "IDDOC", 'C', 9) ||
        !journal_column_is(layout, "IDDOCDEF", 'C', 4) ||
        !journal_column_is(layout, "DATE", 'D', 8)) {
      return candidates_declined();
    }
    database::CdxReadStats statistics;
    JournalPageRequest traversal;
    traversal.fields = {field::LogicalFieldRef::standard_field(13)};
    traversal.identity_request = true;
    traversal.period_from = request.period_from;
    traversal.period_to = request.period_to;
    traversal.sort_field = field::LogicalFieldRef::standard_field(8);
    traversal.set_page_size(0xFFFFFFFFu);
    DataPlan plan;
    plan.key = u"document-candidate-batch";
    plan.code = u"ok";
    DataPage page;
    read_journal_rows(page, dictionary_map_, journal, traversal, plan, option_flag_, model_.get(),
                      bindings_.get(), nullptr, &kinds, nullptr);
    if (page.code != u"ok") return candidates_failed(page.code, page.message);

    // Rows kind by kind in the order asked; a kind asked twice is listed twice.
    std::map<std::u16string, std::vector<size_t>> by_kind;
    for (size_t at = 0; at < page.rows.size(); ++at) {
      const ObjectKey& key = page.rows[at].key;
      if (key.kind == u"document") by_kind[key.metadata_identity].push_back(at);
    }
    DocumentCandidates result;
    result.answered = true;
    profiling::OperationProgressObserver* observer = candidate_observer();
    for (const std::u16string& kind : kinds) {
      const auto found = by_kind.find(kind);
      if (found != by_kind.end()) {
        for (const size_t at : found->second) {
          const DataRow& row = page.rows[at];
          result.candidates.push_back(DocumentCandidate{row.key, row.identity});
        }
      }
      if (observer != nullptr) observer->on_heartbeat();
    }
    if (!is_read_view_current(read_view)) {
      return candidates_failed(u"provider-read-view-generation-changed");
    }
    result.code = u"ok";
    result.note = page.plan + u";candidate-batch=1;candidate-traversals=1";
    if (observer != nullptr) {
      const database::CdxReadCounters counters = statistics.counters();
      const bool indexed =
          page.plan.find(u"seek=cdx-acdatetim-candidates") != std::u16string::npos ||
          page.plan.find(u"seek=cdx-query-interval") != std::u16string::npos;
      const std::string stage =
          "document_candidate_batch;traversals=1;kinds=" + std::to_string(kinds.size()) +
          ";rows=" + std::to_string(result.candidates.size()) +
          ";indexed=" + (indexed ? "1" : "0") +
          ";reader_hits=" + std::to_string(counters.reader_hits) +
          ";reader_opens=" + std::to_string(counters.reader_opens) +
          ";admission_misses=" + std::to_string(counters.admission_misses) +
          ";node_admission_misses=" + std::to_string(counters.node_admission_misses);
      observer->on_stage(stage.c_str());
    }
    return result;
  } catch (const std::exception& error) {
    return candidates_failed(u"provider-error", candidate_widen(error.what()));
  }
}

}  // namespace pelmora77::data

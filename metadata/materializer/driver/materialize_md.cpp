// The order of decoding, the parallel phases and the completeness check of a materialization.
#include "metadata/materializer/driver/materialize_md.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <set>

#include "metadata/materializer/candidate/parallel_for.h"
#include "metadata/materializer/candidate/stream_remainder.h"
#include "metadata/materializer/forms/form_export.h"
#include "metadata/materializer/forms/table_documents.h"
#include "metadata/materializer/interfaces/interface_export.h"
#include "metadata/materializer/names/metadata_identities.h"
#include "metadata/materializer/objects/accounting_texts.h"
#include "metadata/materializer/objects/chart_of_accounts_projection.h"
#include "metadata/materializer/objects/metadata_texts.h"
#include "metadata/materializer/objects/mms_records.h"
#include "metadata/materializer/pictures/picture_export.h"
#include "metadata/materializer/rights/rights_export.h"
#include "metadata/md/materializer_failure.h"
#include "metadata/md/md_payload.h"
#include "metadata/md/md_stream_index.h"
#include "metadata/md/metadata_stream_reader.h"
#include "metadata/model/accounting_settings.h"

namespace pelmora77::configuration_materializer {
namespace {

using Clock = std::chrono::steady_clock;

class Stopwatch {
 public:
  uint64_t lap() {
    const Clock::time_point now = Clock::now();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start_);
    start_ = now;
    return static_cast<uint64_t>(elapsed.count());
  }

 private:
  Clock::time_point start_ = Clock::now();
};

void record(ProjectionStats* stats, uint64_t ProjectionStats::*field, uint64_t value) {
  if (stats != nullptr) stats->*field = value;
}

// Joins a scan on every way out, so no thread outlives the call.
template <typename T>
class ScanTask {
 public:
  template <typename F>
  explicit ScanTask(F&& body) : future_(std::async(std::launch::async, std::forward<F>(body))) {}
  ~ScanTask() {
    if (future_.valid()) future_.wait();
  }
  T get() { return future_.get(); }

 private:
  std::future<T> future_;
};

bool contains(const std::u16string& text, const char16_t* marker) {
  return text.find(marker) != std::u16string::npos;
}

bool claims_stream(const std::u16string& transformation) {
  return transformation == u"exact-payload-v1" || transformation == u"raw-deflate-v1" ||
         transformation == u"carchive-payload-v1";
}

void plan_metadata_source(const StreamIndex& index, CandidateSet& candidates,
                          std::set<std::u16string>& claimed) {
  add_candidate_file(
      candidates, u"Структура.mms", u"metadata-source", kMainMetadataStream, u"carchive-payload-v1",
      read_stream_payload(require_stream(index, kMainMetadataStream), kMainMetadataStream));
  claimed.insert(kMainMetadataStream);
  for (const char16_t* name : {u"GUIDData", u"TagStream"}) {
    const std::u16string path = std::u16string(u"Metadata/") + name;
    const compound_document::Entry* entry = lookup_stream_entry(index, path);
    if (entry == nullptr) continue;
    if (entry->type != compound_document::kStreamEntry || entry->data.size() != entry->size) {
      throw_failure(u"stream_size_invalid", u"CFB stream has an invalid size: " + path);
    }
    add_candidate_file(candidates, name, u"metadata-service", path, u"exact-payload-v1",
                       entry->data);
    claimed.insert(path);
  }
}

void plan_unclaimed_streams(const StreamIndex& index, CandidateSet& candidates,
                            const std::atomic<bool>* cancel) {
  std::set<std::u16string> claimed;
  for (const PlannedFile& file : candidates.files) {
    if (claims_stream(file.transformation)) {
      claimed.insert(normalize_logical_path(file.source_stream));
    }
  }
  plan_metadata_source(index, candidates, claimed);
  StreamRemainderJob job;
  job.index = &index;
  for (const auto& [path, entry] : index) {  // the index is ordered by UTF-16 code units
    if (entry->type == compound_document::kStreamEntry && claimed.count(path) == 0) {
      job.streams.push_back(path);
    }
  }
  if (job.streams.empty()) return;
  job.lines.resize(job.streams.size());
  std::vector<CandidateSet> sets(job.streams.size());
  run_parallel_for(job.streams.size(), cancel,
                   [&](size_t i) { export_stream_remainder(job, i, sets[i]); });
  std::u16string text = u"Файл\tПотокMD\tПреобразование\r\n";
  for (size_t i = 0; i < sets.size(); ++i) {
    merge_candidate_files(candidates, std::move(sets[i].files));
    text += job.lines[i];
  }
  add_candidate_text_file(candidates, u"ДополнительныеПотокиMD\\Потоки.tsv",
                          u"source-remainder-index", u"1Zu7.MD", u"stream-provenance-v1", text);
}

void check_completeness(const application::ApplicationModel& model, const std::u16string& mms,
                        bool interfaces_present) {
  if (!model.indexable || !model.status_text.empty() || model.objects.empty()) {
    throw_failure(u"md_model_incomplete",
                  u"Physical MD did not produce a recognized object model.");
  }
  if (contains(mms, u"{\"TaskItem\"") && model.task.identifier.empty()) {
    throw_failure(u"md_task_incomplete",
                  u"TaskItem is present but its MD task identity was not decoded.");
  }
  if (contains(mms, u"{\"Buh\"") &&
      (!model.accounting_present || model.accounting.charts.empty())) {
    throw_failure(u"md_accounting_incomplete",
                  u"Buh is present but accounting semantics are incomplete.");
  }
  if (interfaces_present && model.interfaces.empty()) {
    throw_failure(u"md_interfaces_incomplete",
                  u"UserDef interfaces are present but no MD interface model was decoded.");
  }
  if (contains(mms, u"{\"Journalisters\"") && !model.journals_recognised) {
    throw_failure(u"md_journals_incomplete", u"MD journal declarations were not decoded.");
  }
  for (const application::MetadataObject& object : model.objects) {
    if (object.kind != u"catalog" && object.kind != u"journal") continue;
    const application::FormDesignationSet& forms = object.form_designations;
    if (forms.kind != object.kind || forms.authority != u"MD" || forms.designation_key.empty()) {
      throw_failure(u"md_forms_incomplete",
                    u"MD list-form authority is incomplete for " + object.id);
    }
  }
}

}  // namespace

void check_cancelled(const std::atomic<bool>* cancel) {
  if (cancel != nullptr && cancel->load(std::memory_order_acquire)) throw_cancelled();
}

void materialize_md(Materialization& result, const compound_document::Document& document,
                    bool mxl_as_is, bool lenient, const std::u16string& source_label,
                    ProjectionStats* stats, bool write_candidate, const std::atomic<bool>* cancel) {
  Stopwatch watch;
  const StreamIndex index = build_stream_index(document);
  const std::u16string mms = decode_cp1251(
      read_stream_payload(require_stream(index, kMainMetadataStream), kMainMetadataStream));
  record(stats, &ProjectionStats::mms_decode_ms, watch.lap());

  // Both scans only read the text, which nobody changes while they run; their destructors join
  // them whatever happens below.
  ScanTask<std::vector<application::MetadataObject>> object_scan(
      [&mms] { return scan_md_objects(mms); });
  ScanTask<AccountingSource> accounting_scan([&mms] { return scan_accounting_source(mms); });

  application::MetadataStreamText source;
  source.name = std::u16string(u"1Zu7.MD:") + kMainMetadataStream;
  source.text = mms;
  application::ApplicationModel model = application::parse_main_metadata_stream(source);
  if (!model.indexable || !model.status_text.empty()) {
    throw_failure(u"mms_schema_unsupported",
                  u"Main MetaData Stream is not recognized: " + model.status_text);
  }
  application::read_accounting_settings(model, source);
  record(stats, &ProjectionStats::model_parse_ms, watch.lap());

  std::vector<application::MetadataObject> objects = model.objects;
  for (application::MetadataObject& scanned : object_scan.get()) {
    const std::u16string storage = scanned.kind == u"report"
                                       ? u"Report/Report_Number" + scanned.id
                                       : u"CalcVar/CalcVar_Number" + scanned.id;
    if (lookup_stream_entry(index, storage) == nullptr) continue;
    const bool listed = std::any_of(objects.begin(), objects.end(), [&](const auto& object) {
      return object.kind == scanned.kind && object.id == scanned.id;
    });
    if (!listed) objects.push_back(std::move(scanned));
  }
  const AccountingSource accounting = accounting_scan.get();

  project_chart_of_accounts(model, objects, accounting, mms, source_label);
  CandidateSet candidates;
  if (write_candidate) export_metadata_texts(model, objects, accounting, candidates);
  record(stats, &ProjectionStats::accounting_ms, watch.lap());

  if (write_candidate) {
    ObjectFormJob job;
    job.index = &index;
    job.objects = &objects;
    job.candidates.resize(objects.size());
    job.mxl_as_is = mxl_as_is;
    job.lenient = lenient;
    run_parallel_for(objects.size(), cancel, [&job](size_t i) { export_object_forms(job, i); });
    for (CandidateSet& set : job.candidates) {
      merge_candidate_files(candidates, std::move(set.files));
    }
    export_accounting_texts(index, model, objects, accounting, candidates, mxl_as_is, lenient);
    export_global_module(index, candidates);
    export_common_tables(index, candidates);
  }
  record(stats, &ProjectionStats::candidate_plan_ms, watch.lap());

  model.interfaces.clear();
  std::vector<std::u16string> interfaces =
      export_user_interfaces(index, candidates, !lenient, &model, write_candidate, nullptr);
  export_rights_profiles(index, model, candidates, write_candidate,
                         build_numeric_identity_map(model));
  if (write_candidate) {
    export_picture_storage(index, candidates, u"Picture", u"PictureGallery");
    plan_unclaimed_streams(index, candidates, cancel);
  }
  check_completeness(model, mms, !interfaces.empty());
  record(stats, &ProjectionStats::finish_ms, watch.lap());

  result.candidate = std::move(candidates);
  result.model = std::move(model);
  result.objects = std::move(objects);
  result.interfaces = std::move(interfaces);
}

}  // namespace pelmora77::configuration_materializer
